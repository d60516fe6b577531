/*
 * Compares the short date under three values of LC_ALL with today's local date formatted by hand:
 * month first for C and for an unknown locale, day first with a four-digit year for German. Each
 * test sets the variable before it asks for the date.
 */
#include "platform/shortdate.h"

#include "scopedenv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include <locale.h>

namespace {

std::tm today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return local;
}

std::string todayAsMonthDayYear()
{
    const std::tm local = today();
    char text[48];
    // tm_mon counts from 0 and tm_year from 1900: months 2, day 5, year 127 give 03/05/27.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
    return text;
}

bool localeInstalled(const char* name)
{
    // newlocale gives null for a locale the system lacks.
    const locale_t locale = ::newlocale(LC_TIME_MASK, name, nullptr);
    if (locale)
        ::freelocale(locale);
    return locale != nullptr;
}

} // namespace

TEST(ShortDate, UsesTheEnvironmentsTimeLocale)
{
    const ScopedEnv c("LC_ALL", "C");
    EXPECT_EQ(platform::shortDate(), todayAsMonthDayYear());
}

TEST(ShortDate, GivesTheGermanFormInAGermanLocale)
{
    if (!localeInstalled("de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    const std::tm local = today();
    char text[48];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    EXPECT_EQ(platform::shortDate(), text);
}

TEST(ShortDate, FallsBackToCForAnUnknownLocale)
{
    const ScopedEnv unknown("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_EQ(platform::shortDate(), todayAsMonthDayYear());
}
