// The one language the program's resources speak: the user's, from the
// environment's locale, or the one a test asked for.
#include "user.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr LANGID kEnglish = 0x0409;
constexpr LANGID kJapanese = 0x0411;

std::atomic<LANGID> g_chosen { 0 };

// "ja_JP.UTF-8", "ja", "ja@..." speak Japanese; "C", "POSIX", "en_GB" and every
// other locale English, the language every resource has.
LANGID LanguageOfLocale(const char* locale)
{
    const size_t length = std::strcspn(locale, "_.@");
    return length == 2 && std::strncmp(locale, "ja", 2) == 0 ? kJapanese : kEnglish;
}

} // namespace

namespace lum {

LANGID UILanguageFromEnvironment()
{
    // The order in which the C library itself looks for the messages' locale.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(name);
        if (value && *value)
            return LanguageOfLocale(value);
    }
    return kEnglish;
}

void SetUILanguage(LANGID language) { g_chosen.store(language); }

} // namespace lum

LANGID GetUserDefaultUILanguage()
{
    if (const LANGID chosen = g_chosen.load())
        return chosen;
    // Read once: the program speaks one language for its whole run.
    static const LANGID fromEnvironment = lum::UILanguageFromEnvironment();
    return fromEnvironment;
}
