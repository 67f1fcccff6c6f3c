#pragma once
// Our resource script: the one text form in which every library writes its resources,
// and its translation into a C++ source that registers them with the library's module
// record at load time.
//
// The script is UTF-8, read line by line. Blank lines and lines whose first non-blank
// character is '#' are ignored. Resources come in blocks that name their kind and
// language and close with "end":
//
//     # Texts of the base library.
//     stringtable 1033
//         5325 "Yes"
//         5142 "Files are created in <b>%s</b> " "directory."   # pieces are joined
//     end
//     stringtable 1036
//         5325 "Oui"
//     end
//
// Ids and languages are decimal or 0x-hexadecimal numbers from 0 to 65535. A string is
// written in double quotes; several on one line are joined. Escapes: \\ \" \n \r \t \0,
// \uXXXX (a UTF-16 unit; surrogates must pair) and \UXXXXXXXX (a code point). After the
// strings only a '#' comment may follow. An id appears once per language.
//
// Only string tables exist so far; other kinds (dialogs, menus, accelerators, bitmaps,
// version information) join as new block kinds.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace resource_script {

struct StringEntry {
    unsigned id;
    unsigned language;
    std::u16string text;
    std::string file;
    int line;
};

struct Script {
    std::vector<StringEntry> strings;
};

// A fault in a script: the message starts with "file:line: ".
class ScriptError : public std::runtime_error {
public:
    ScriptError(const std::string& file, int line, const std::string& message);
    int Line() const { return m_line; }

private:
    int m_line;
};

// Adds the resources of one script to `script`; throws ScriptError on the first fault,
// including an id given twice in a language (also across the scripts of one library).
void ParseScript(std::string_view text, const std::string& fileName, Script& script);

// The C++ source that registers the script's tables with the module it is compiled into.
// `origin` names the scripts in the source's opening comment.
std::string GenerateSource(const Script& script, const std::string& origin);

}  // namespace resource_script
