// The resource compiler: reads the resource scripts of one library and writes the C++
// source that registers their tables when the library loads.
//
//     ResourceCompiler -o OUTPUT.cpp SCRIPT.rc...
//
// Faults are reported as "file:line: message" on the standard error stream with exit
// code 1; the output is then left untouched.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rc/ResourceScript.h"

namespace {

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return !in.bad();
}

// Written beside the target and renamed over it, so a failed run leaves no half file;
// an unchanged output keeps its time so that nothing rebuilds.
bool writeFileIfChanged(const std::string& path, const std::string& text) {
    std::string old;
    if (readFile(path, old) && old == text) return true;
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        out.flush();
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-o" && i + 1 < argc) output = argv[++i];
        else inputs.push_back(argument);
    }
    if (output.empty() || inputs.empty()) {
        std::cerr << "usage: ResourceCompiler -o OUTPUT.cpp SCRIPT.rc...\n";
        return 2;
    }

    resource_script::Script script;
    std::string origin;
    for (const std::string& input : inputs) {
        std::string text;
        if (!readFile(input, text)) {
            std::cerr << input << ": cannot read the file\n";
            return 1;
        }
        try {
            resource_script::ParseScript(text, input, script);
        } catch (const resource_script::ScriptError& error) {
            std::cerr << error.what() << "\n";
            return 1;
        }
        const size_t slash = input.find_last_of('/');
        origin += (origin.empty() ? "" : ", ") + (slash == std::string::npos ? input : input.substr(slash + 1));
    }
    if (!writeFileIfChanged(output, resource_script::GenerateSource(script, origin))) {
        std::cerr << output << ": cannot write the file\n";
        return 1;
    }
    return 0;
}
