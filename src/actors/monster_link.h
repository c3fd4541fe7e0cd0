#pragma once
// What the characters' and weapons' code asks of a monster without seeing
// the monster AI: the monster class implements it. An entity whose class
// is-a "BaseMonster" is cast to it (AsMonsterLink).
namespace vk2::ai {

class BaseEntity;

class MonsterLink {
public:
    // The accuracy of the next shot after that many shots of the burst
    // (0.5 unless a monster kind says otherwise); divides the spread.
    virtual float GetShotAccuracy(int shots) {
        (void)shots;
        return 0.5f;
    }

protected:
    ~MonsterLink() = default;
};

// The entity as a monster, or null when its class is not a "BaseMonster"
// (or the monster class does not implement the link).
MonsterLink* AsMonsterLink(BaseEntity* entity);

}  // namespace vk2::ai
