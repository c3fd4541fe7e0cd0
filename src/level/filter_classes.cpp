/*
 * Fills the class records of the five filter entities, each with its name, size and factory.
 */
#include "entity/entity_classes.h"
#include "level/filters.h"
#include "level/level_register.h"

namespace vk2::ai {

void RegisterFilterClasses() {
    // The other four filters' constructors use their records without a null test, so all five must
    // be filled in the one call that BaseFilter's constructor makes.
    BaseFilter::s_record =
        FillEntityClassRecord("BaseFilter", sizeof(BaseFilter), &CreateClassInstance<BaseFilter>, nullptr);
    FilterClass::s_record =
        FillEntityClassRecord("FilterClass", sizeof(FilterClass), &CreateClassInstance<FilterClass>, nullptr);
    FilterName::s_record =
        FillEntityClassRecord("FilterName", sizeof(FilterName), &CreateClassInstance<FilterName>, nullptr);
    FilterPlayer::s_record =
        FillEntityClassRecord("FilterPlayer", sizeof(FilterPlayer), &CreateClassInstance<FilterPlayer>, nullptr);
    FilterPlayerVehicle::s_record = FillEntityClassRecord("FilterPlayerVehicle", sizeof(FilterPlayerVehicle),
                                                          &CreateClassInstance<FilterPlayerVehicle>, nullptr);
}

}  // namespace vk2::ai
