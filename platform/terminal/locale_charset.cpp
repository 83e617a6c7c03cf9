/*
 * Picks one locale name out of three candidates and judges it by its text alone; only the last
 * function reads the environment.
 */
#include "platform/terminal/locale_charset.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool named(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

// The codeset of a name language[_territory][.codeset][@modifier], compared
// as the C library normalises it: letters in lower case, digits, nothing else.
bool codeset_is_utf8(std::string_view name)
{
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        // A bare "C" or "en_US" ends here.
        return false;
    }
    std::string_view codeset = name.substr(dot + 1);
    // Without an '@', find gives npos and substr keeps everything; "UTF-8@euro" becomes "UTF-8".
    codeset = codeset.substr(0, codeset.find('@'));
    std::string normalised;
    for (const char c : codeset) {
        // The cast matters: a negative char is undefined for isalnum.
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            normalised += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return normalised == "utf8";
}

}  // namespace

bool locale_names_utf8(const char* lc_all, const char* lc_ctype, const char* lang)
{
    // LC_ALL=C wins even over LANG=en_US.UTF-8, giving false.
    const char* name = named(lc_all) ? lc_all : named(lc_ctype) ? lc_ctype : named(lang) ? lang : "C";
    return codeset_is_utf8(name);
}

bool locale_is_utf8()
{
    return locale_names_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}
