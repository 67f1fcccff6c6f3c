// The resource script reader and the source it generates.
#include <gtest/gtest.h>

#include <string>

#include "platform/rc/ResourceScript.h"

using resource_script::ParseScript;
using resource_script::Script;
using resource_script::ScriptError;

namespace {

Script parsed(const std::string& text) {
    Script script;
    ParseScript(text, "test.rc", script);
    return script;
}

}  // namespace

TEST(ResourceScriptTest, ReadsBlocksEntriesEscapesAndComments) {
    const Script script = parsed(
        "\xEF\xBB\xBF# leading comment\r\n"
        "stringtable 1033   # English\r\n"
        "    5325 \"Yes\"\r\n"
        "\r\n"
        "    0x14C5 \"Files in <b>%s</b> \" \"folder.\"  # joined\r\n"
        "    7 \"tab\\there\\nq\\\"\\\\ \\u00e9\\U0001F600\\0end\"\r\n"
        "end\r\n"
        "stringtable 0x40C\n"
        "  5325 \"Oui, d\xC3\xA9j\xC3\xA0 #1\"\n"
        "  8 \"\"\n"
        "end");
    ASSERT_EQ(script.strings.size(), 5u);
    struct Expected { unsigned id, language; std::u16string text; int line; };
    const Expected expected[] = {
        {5325, 1033, u"Yes", 3},
        {5317, 1033, u"Files in <b>%s</b> folder.", 5},
        {7, 1033, std::u16string(u"tab\there\nq\"\\ \u00E9\U0001F600") + u'\0' + u"end", 6},
        {5325, 1036, u"Oui, d\u00E9j\u00E0 #1", 9},
        {8, 1036, u"", 10},
    };
    for (size_t i = 0; i < script.strings.size(); ++i) {
        EXPECT_EQ(script.strings[i].id, expected[i].id) << i;
        EXPECT_EQ(script.strings[i].language, expected[i].language) << i;
        EXPECT_TRUE(script.strings[i].text == expected[i].text) << i;
        EXPECT_EQ(script.strings[i].line, expected[i].line) << i;
    }
}

TEST(ResourceScriptTest, MalformedScriptsNameTheirLine) {
    struct Case { const char* text; int line; const char* message; };
    const Case cases[] = {
        {"dialog 100\nend", 1, "unknown resource kind 'dialog'"},
        {"5 \"x\"", 1, "string entry outside a stringtable block"},
        {"# c\nend", 2, "'end' without an open block"},
        {"stringtable\n", 1, "expected a language id"},
        {"stringtable english\nend", 1, "expected a language id, found 'english'"},
        {"stringtable 70000\nend", 1, "above 65535"},
        {"stringtable 1033 1036\nend", 1, "unexpected text after the language id"},
        {"stringtable 1033\n 5 \"x\"\n", 1, "block not closed with 'end'"},
        {"stringtable 1033\nstringtable 1036\nend", 2, "block opened inside the block of line 1"},
        {"stringtable 1033\n Yes \"x\"\nend", 2, "expected a string id or 'end', found 'Yes'"},
        {"stringtable 1033\n 5\nend", 2, "expected a string in double quotes"},
        {"stringtable 1033\n 5 \"open\nend", 2, "string not closed"},
        {"stringtable 1033\n 5 \"x\" y\nend", 2, "unexpected text after the string"},
        {"stringtable 1033\n 5 \"a\\qb\"\nend", 2, "unknown escape '\\q'"},
        {"stringtable 1033\n 5 \"\\u12\"\nend", 2, "escape needs 4 hexadecimal digits"},
        {"stringtable 1033\n 5 \"\\uD800\"\nend", 2, "unpaired surrogate"},
        {"stringtable 1033\n 5 \"\\U00110000\"\nend", 2, "not a Unicode code point"},
        {"stringtable 1033\n 5 \"\xC3\"\nend", 2, "not valid UTF-8"},
        {"stringtable 1033\n 5 \"\xC0\xAF\"\nend", 2, "not valid UTF-8"},          // overlong
        {"stringtable 1033\n 5 \"\xED\xA0\x80\"\nend", 2, "not valid UTF-8"},      // encoded surrogate
        {"stringtable 1033\n 5 \"a\tb\"\nend", 2, "control character"},
        {"stringtable 1033\n 5 \"a\"\n\n 5 \"b\"\nend", 4, "string 5 is given twice in language 1033 (first at line 2)"},
        {"stringtable 1033\n 5 \"a\"\nend x\n", 3, "unexpected text after 'end'"},
    };
    for (const Case& c : cases) {
        Script script;
        try {
            ParseScript(c.text, "bad.rc", script);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.Line(), c.line) << c.text;
            const std::string what = error.what();
            EXPECT_EQ(what.rfind("bad.rc:" + std::to_string(c.line) + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

TEST(ResourceScriptTest, SameIdInAnotherLanguageOrScriptOfTheLibrary) {
    Script script;
    ParseScript("stringtable 1033\n 5 \"a\"\nend\nstringtable 1036\n 5 \"b\"\nend\n", "one.rc", script);
    EXPECT_EQ(script.strings.size(), 2u);
    try {
        ParseScript("stringtable 1036\n 5 \"c\"\nend\n", "two.rc", script);
        ADD_FAILURE() << "a second script repeated string 5";
    } catch (const ScriptError& error) {
        EXPECT_EQ(std::string(error.what()), "two.rc:2: string 5 is given twice in language 1036 (first at line 5)");
    }
}

TEST(ResourceScriptTest, GeneratedSourceListsStringsByIdThenLanguage) {
    const Script script = parsed(
        "stringtable 1036\n 9 \"Oui \\\"\\u00e9\\\"\"\nend\n"
        "stringtable 1033\n 9 \"Yes\\n\" \"\\U0001F600\"\n 2 \"a\\\\b\"\nend\n");
    const std::string source = resource_script::GenerateSource(script, "test.rc");
    const std::string expected =
        "// Generated by the resource compiler from test.rc; do not edit.\n"
        "#include \"platform/core/ResourceTable.h\"\n"
        "\n"
        "namespace {\n"
        "\n"
        "const RESOURCE_STRING kStrings[] = {\n"
        "    {2, 1033, u\"a\\\\b\", 3},\n"
        "    {9, 1033, u\"Yes\\u000A\\U0001F600\", 6},\n"
        "    {9, 1036, u\"Oui \\\"\\u00E9\\\"\", 7},\n"
        "};\n"
        "\n"
        "const RESOURCE_TABLE kTable = {kStrings, 3, nullptr, 0};\n"
        "\n"
        "// Joins the table to the record of the module this source is linked into.\n"
        "const CResourceRegistration kRegistration(&kTable, &kTable);\n"
        "\n"
        "}  // namespace\n";
    EXPECT_EQ(source, expected);
    const std::string empty = resource_script::GenerateSource(Script{}, "none.rc");
    EXPECT_NE(empty.find("const RESOURCE_STRING* const kStrings = nullptr;"), std::string::npos);
    EXPECT_NE(empty.find("{kStrings, 0, nullptr, 0}"), std::string::npos);
}
