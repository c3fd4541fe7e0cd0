/*
 * Holds a pair of floats by value, with componentwise arithmetic that also works in constant
 * expressions.
 */
#pragma once
// Two-component float vector (screen points, script Vec2 payloads).

namespace vk2 {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Exact comparison: -0 equals 0, and a NaN component makes a vector unequal even to itself.
    constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
};

static_assert(sizeof(Vec2) == 8);

}  // namespace vk2
