/*
 * Passes the three handlers to pthread_atfork, which returns zero on success.
 */
#include "platform/threads/fork_handlers.h"

#include <pthread.h>

namespace vk2::plat {

bool AddForkHandlers(ForkHandler prepare, ForkHandler parent, ForkHandler child)
{
    return pthread_atfork(prepare, parent, child) == 0;
}

}  // namespace vk2::plat
