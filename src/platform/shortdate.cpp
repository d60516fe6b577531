#include "platform/shortdate.h"

#include <ctime>
#include <memory>
#include <type_traits>

#include <locale.h>

namespace platform {

namespace {

struct LocaleFree {
    void operator()(locale_t locale) const { ::freelocale(locale); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree>;

// The user's LC_TIME from the environment, without touching the global locale
// that the rest of the program (and Qt) relies on.
LocaleHandle timeLocale()
{
    locale_t locale = ::newlocale(LC_TIME_MASK, "", nullptr);
    if (!locale)
        locale = ::newlocale(LC_TIME_MASK, "C", nullptr);
    return LocaleHandle(locale);
}

} // namespace

std::string shortDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);

    const LocaleHandle locale = timeLocale();
    char buffer[128];
    const std::size_t length = locale ? ::strftime_l(buffer, sizeof buffer, "%x", &local, locale.get())
                                      : std::strftime(buffer, sizeof buffer, "%x", &local);
    return std::string(buffer, length);
}

} // namespace platform
