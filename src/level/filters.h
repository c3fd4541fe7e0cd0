#pragma once
// Filters: invisible entities that answer whether another entity passes.
// Triggers and other askers name one by entity name, ask `Test` and invert
// the answer when the filter's `m_negate` is set.
#include "entity/base_entity.h"

namespace vk2::ai {

class BaseFilter : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    BaseFilter();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    // Everything passes a plain filter.
    virtual bool Test(BaseEntity* entity);
    bool IsNegated() const { return m_negate; }

    // The entity as a filter, or null.
    static BaseFilter* Cast(BaseEntity* entity);

    bool m_negate = false;
};

// By class: exactly the class, or the class and those derived from it.
class FilterClass : public BaseFilter {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    FilterClass();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool PostSpawn() override;
    void LoadRuntime(SaveGame& save) override;
    bool SetProperty(const char* key, const char* text) override;
    bool Test(BaseEntity* entity) override;
    const ClassInfo* GetTestClass() const { return m_class; }

    EntityName m_className;
    int32_t m_testExact = 0;

private:
    // Looks m_className up; on failure logs and keeps the class it had.
    bool ResolveClass();
    const ClassInfo* m_class = nullptr;
};

// By entity name: the name itself, or a prefix followed by "*".
class FilterName : public BaseFilter {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    FilterName();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool Test(BaseEntity* entity) override;

    EntityName m_entityName;
};

// Whether a name passes a pattern: equal texts, or equal up to a "*" of the
// pattern (an empty pattern passes every name). Case counts.
bool NameMatchesPattern(const char* pattern, const char* name);

// The living current player character.
class FilterPlayer : public BaseFilter {
public:
    static ClassInfo* s_record;
    FilterPlayer();
    bool Test(BaseEntity* entity) override;
};

// A living vehicle that the player drives.
class FilterPlayerVehicle : public BaseFilter {
public:
    static ClassInfo* s_record;
    FilterPlayerVehicle();
    bool Test(BaseEntity* entity) override;
};

}  // namespace vk2::ai
