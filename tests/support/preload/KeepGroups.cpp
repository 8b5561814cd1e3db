// Preloaded into pure-ftpd when the tests start it as an ordinary user: Debian builds it for
// root, and after a login it sets the supplementary groups to the account's group, which only
// root may do. When that list holds nothing but the process's own group the call changes
// nothing, so it succeeds here; any other list goes to the real call.
#include <dlfcn.h>
#include <grp.h>
#include <unistd.h>

extern "C" int setgroups(size_t size, const gid_t *list) noexcept
{
    const gid_t own = getegid();
    bool onlyOwn = getuid() != 0;
    for (size_t i = 0; onlyOwn && i < size; ++i)
        onlyOwn = list[i] == own;
    if (onlyOwn)
        return 0;
    using Real = int (*)(size_t, const gid_t *);
    const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "setgroups"));
    return real ? real(size, list) : -1;
}
