#pragma once
// A vehicle's entry in the AI manager's vehicle list, which the physics
// passes walk: joined on construction, left on destruction. Nothing without
// a manager; the 513th vehicle is refused (the manager logs it) and then
// never gets physics steps.
namespace vk2::ai {

class Vehicle;

void JoinVehicleList(Vehicle* vehicle);
void LeaveVehicleList(Vehicle* vehicle);
// The listed vehicles, in list order; 0 without a manager.
int ListedVehicleCount();
Vehicle* ListedVehicle(int index);

}  // namespace vk2::ai
