#pragma once
// Recurses until the stack runs out, for the stack overflow tests (run it in
// a child process).

namespace vk2::os_test {

// Each frame keeps a buffer alive across the call, so the recursion can be
// neither a loop nor a tail call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) inline int OverflowStack(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    frame[511] = frame[0];
    return OverflowStack(depth + 1) + frame[511];
}
#pragma GCC diagnostic pop

}  // namespace vk2::os_test
