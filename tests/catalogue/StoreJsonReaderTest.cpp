#include "CatalogueTestHost.h"

#include "catalogue/StoreJsonReader.h"

#include <string>

namespace corvanta
{
namespace
{
    std::string parsedString (const std::string& escaped)
    {
        juce::var result;
        const auto text = "{\"k\": \"" + escaped + "\"}";
        EXPECT_TRUE (StoreJsonReader::parse (text, result)) << text;
        return result["k"].toString().toStdString();
    }

    // Each escape gives the UTF-8 bytes of its code point, across every length of encoding;
    // a surrogate pair is one character outside the Basic Multilingual Plane, and a surrogate
    // without its partner is U+FFFD with whatever follows it kept.
    TEST (StoreJsonReader, UnicodeEscapesGiveTheirCharacterAsUtf8)
    {
        const std::pair<const char*, const char*> cases[] = {
            { R"(\u0041)", "A" },
            { R"(\u007f)", "\x7f" },
            { R"(\u0080)", "\xc2\x80" },
            { R"(\u00e9)", "\xc3\xa9" },
            { R"(\u07FF)", "\xdf\xbf" },
            { R"(\u0800)", "\xe0\xa0\x80" },
            { R"(\u20ac)", "\xe2\x82\xac" },
            { R"(\u65E5\u672c)", "\xe6\x97\xa5\xe6\x9c\xac" },
            { R"(\ud7ff)", "\xed\x9f\xbf" },
            { R"(\ue000)", "\xee\x80\x80" },
            { R"(\uFFFD)", "\xef\xbf\xbd" },
            { R"(\uD83C\uDFB9)", "\xf0\x9f\x8e\xb9" },
            { R"(\ud83c\udfb9 Keys)", "\xf0\x9f\x8e\xb9 Keys" },
            { R"(\uD800\uDC00)", "\xf0\x90\x80\x80" },
            { R"(\uDBFF\uDFFF)", "\xf4\x8f\xbf\xbf" },
            { R"(\uD83C)", "\xef\xbf\xbd" },
            { R"(\uDFB9)", "\xef\xbf\xbd" },
            { R"(\uD83Cx)", "\xef\xbf\xbdx" },
            { R"(\uD83C\u0041)", "\xef\xbf\xbd\x41" },
            { R"(\uD83C\uD83C\uDFB9)", "\xef\xbf\xbd\xf0\x9f\x8e\xb9" },
            { R"(\uDFB9\uD83C)", "\xef\xbf\xbd\xef\xbf\xbd" },
        };
        for (const auto& [escaped, utf8] : cases)
            EXPECT_EQ (parsedString (escaped), utf8) << escaped;
    }

    // The same through a store the catalogue reads.
    class StoreEscapes : public test::CatalogueTest
    {
    };

    TEST_F (StoreEscapes, ASurrogatePairInAStoreReadsAsItsCharacter)
    {
        writeStore ("uistate.json", R"j({"searchText": "\uD83C\uDFB9 \u20AC"})j");
        const auto controls = catalogue->readUIState();
        ASSERT_TRUE (controls.hasSearchText);
        EXPECT_EQ (controls.searchText.toStdString(), "\xf0\x9f\x8e\xb9 \xe2\x82\xac");
    }
} // namespace
} // namespace corvanta
