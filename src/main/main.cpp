// The executable's entry point.
#include <cstdio>

int main()
{
    std::puts("vk2chess: the game itself is not built yet.");
    return 0;
}
