// The plug-in loader with real plug-in libraries built for the tests: loading, counting and
// freeing, the release check and its message, silent refusals of libraries that lack an
// export (never handed to the dynamic loader), a library the dynamic loader refuses, the
// ownership and permission rules of the plug-ins folder, and the scan that registers the
// plug-ins' file types and lets them create parsers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Language.h"
#include "platform/core/ResourceTable.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UserPrompt.h"
#include "platform/core/tests/TextPrinting.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/AppPaths.h"
#include "tools/foundation/FileIo.h"
#include "tools/foundation/FileTypeRegistry.h"
#include "tools/foundation/PluginLoader.h"

namespace {

using testing_support::TempFolder;

CString cs(const std::string& utf8) { return FromUtf8(utf8); }

// Path of a library in the build's plug-in folder: "test_plugin" gives that folder plus
// "/test_plugin.so". The tests work on copies of it, so they can change modes and owners.
std::string builtPlugin(const char* name) {
    return std::string(ZENTRIM_TEST_PLUGIN_FOLDER) + "/" + name + ".so";
}

class CTestFileIo : public CFileIo {
public:
    using CFileIo::CFileIo;
    // Forwards to InitParser, so that a test can ask for the parser directly without loading a
    // file.
    CFileParser* CreateParser() { return InitParser(); }
};

// A plug-ins folder of the test's own, "<temp>/app/Plugins/", both folders 0755; message
// boxes recorded; English texts.
// Public: the cases of the folder rules prepare their state through it.
class PluginLoaderTest : public ::testing::Test {
public:
    void SetUp() override {
        m_language = GetThreadUILanguage();
        SetThreadUILanguage(kLanguageEnglish);
        // Must be saved before makeFolders, which replaces the plug-ins folder through
        // SetPluginsDirectory.
        m_previousFolder = gPluginsDirectory;
        makeFolders(m_root.Path());
        // The loader's log lasts longer than one test, so its present length is the mark from
        // which newLog starts reading.
        m_logStart = GetPluginLoaderLog().GetSize();
    }
    // "<base>/app/Plugins/", both 0755, becomes the plug-ins folder.
    void makeFolders(const std::string& base) {
        // From here on install and the tests use the new folders, since both members are
        // overwritten. The base folder may exist already, as it does in SetUp, but "app" and
        // "Plugins" must be new, so a base can serve only once.
        m_app = base + "/app";
        m_plugins = m_app + "/Plugins";
        ::mkdir(base.c_str(), 0755);
        ASSERT_EQ(::mkdir(m_app.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(m_plugins.c_str(), 0755), 0);
        ::chmod(m_app.c_str(), 0755);
        ::chmod(m_plugins.c_str(), 0755);
        // The modes are set again with chmod because mkdir takes the bits of the umask away. The
        // path is handed over with its closing slash, while m_plugins is kept without it.
        SetPluginsDirectory(cs(m_plugins + "/"));
    }
    void TearDown() override {
        gPluginsDirectory = m_previousFolder;
        SetThreadUILanguage(m_language);
    }

    // Copies a built plug-in into the plug-ins folder (or elsewhere) under a name.
    std::string install(const char* plugin, const std::string& target = "") {
        // An explicit target lets a test place the library outside the folder, give it another
        // ending or replace a file already there.
        const std::string to = target.empty() ? m_plugins + "/" + plugin + ".so" : target;
        // Overwriting is allowed because some tests install to the same path twice. The mode is
        // then set to 0755, whatever the built file had.
        std::filesystem::copy_file(builtPlugin(plugin), to, std::filesystem::copy_options::overwrite_existing);
        ::chmod(to.c_str(), 0755);
        return to;
    }
    // Returns copies of the lines added since SetUp, oldest first, so back() is the latest
    // refusal.
    std::vector<CString> newLog() const {
        std::vector<CString> lines;
        const CStringArray& log = GetPluginLoaderLog();
        for (INT_PTR i = m_logStart; i < log.GetSize(); ++i) lines.push_back(log[i]);
        return lines;
    }

    TempFolder m_root;
    std::string m_app, m_plugins;
    std::vector<MESSAGE_BOX_REQUEST> m_boxes;
    // Answers each box with OK and records it, so no test waits for a user. The hook is declared
    // after m_boxes and is therefore destroyed before the vector it writes to.
    CMessageBoxHookScope m_boxHook{[this](const MESSAGE_BOX_REQUEST& r) {
        m_boxes.push_back(r);
        return IDOK;
    }};

private:
    CString m_previousFolder;
    INT_PTR m_logStart = 0;
    LANGID m_language = 0;
};

TEST_F(PluginLoaderTest, LoadsCountsAndFreesAPlugin) {
    const CString path = cs(install("test_plugin"));
    CString entry(kBitmapParserEntry);
    _DllInfo info{};
    // If the load fails, the loader's own log is printed, since it may hold the reason.
    ASSERT_EQ(LoadPlugin(path, entry, info), 1) << ::testing::PrintToString(newLog());
    ASSERT_NE(info.module, nullptr);
    ASSERT_NE(info.entry, nullptr);
    EXPECT_EQ(GetModulePath(info.module), path);
    EXPECT_EQ(GetPluginLockCount(info.module, entry), 1);

    // The entry is the plug-in's: it declares its image type.
    CArray<CFileExt, const CFileExt&> types;
    // The entry is called directly, the way a scan would use it: the request code says what is
    // wanted and the pointer names the array to fill.
    EXPECT_EQ(reinterpret_cast<IoPluginEntry>(info.entry)(IOPLUGIN_DECLARE_FILE_TYPES, &types), 1);
    ASSERT_EQ(types.GetSize(), 1);
    // 'TPLG' is a multi-character constant of type int, hence the cast to match the unsigned
    // class.
    EXPECT_EQ(types[0].GetClass(), static_cast<UINT>('TPLG'));

    _DllInfo again{};
    ASSERT_EQ(LoadPlugin(path, entry, again), 1);
    EXPECT_EQ(again.module, info.module);
    EXPECT_EQ(again.entry, info.entry);
    // Loading the same file and entry again returns the same pointers and only raises the count
    // from 1 to 2.
    EXPECT_EQ(GetPluginLockCount(info.module, entry), 2);
    _DllInfo other{};
    // The other entry of the same file shares the module but has its own function and, as the
    // later checks show, its own lock count.
    ASSERT_EQ(LoadPlugin(path, k3DParserEntry, other), 1);
    EXPECT_EQ(other.module, info.module);
    EXPECT_NE(other.entry, info.entry);

    // Gives back one lock for this entry, from 2 to 1, and not all of them, so the library must
    // still be loaded afterwards.
    FreePlugins(entry);
    EXPECT_EQ(GetPluginLockCount(info.module, entry), 1);
    EXPECT_NE(GetModuleHandleW(path), nullptr);
    // With 0 as the last argument the count drops to 0 and the plug-in may be loaded again. With
    // 1, as below, the pair of path and entry is also marked as rejected.
    FreePlugin(info.module, entry, 0);
    EXPECT_EQ(GetPluginLockCount(info.module, entry), 0);
    EXPECT_FALSE(IsPluginRejected(path, entry));
    CString threeD(k3DParserEntry);
    FreePlugin(other.module, threeD, 1);   // freed and never again for that entry
    EXPECT_EQ(GetPluginLockCount(other.module, threeD), 0);
    EXPECT_TRUE(IsPluginRejected(path, threeD));
    // The library itself is good and loaded a moment ago, so the refusal comes from the mark
    // alone. It is silent: no box and no log line follow.
    EXPECT_EQ(LoadPlugin(path, threeD, other), 0);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(newLog().empty());
}

TEST_F(PluginLoaderTest, AWrongReleaseIsRefusedOnceWithItsMessage) {
    const CString path = cs(install("test_plugin_release51"));
    _DllInfo info{};
    EXPECT_EQ(LoadPlugin(path, kBitmapParserEntry, info), 0);
    // After a refusal both pointers must be null, so that a caller cannot use a half-filled
    // result.
    EXPECT_EQ(info.module, nullptr);
    EXPECT_EQ(info.entry, nullptr);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, u"Plugins contained in file " + path +
                                   u"\nuse libraries release 5.1.\n\nThey cannot be used with this release of the software\n"
                                   u"which uses libraries release 5.0.");
    // Only the button bits are compared; an icon or other style bits may be set as well.
    EXPECT_EQ(m_boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    EXPECT_TRUE(IsPluginRejected(path, kBitmapParserEntry));

    // Never tried again in this process, even when the file is replaced by a good one.
    install("test_plugin", ToUtf8(path));
    // The refusal is remembered by path and entry, not by the file's contents, so even the good
    // library now at this path is turned away and no second box appears.
    EXPECT_EQ(LoadPlugin(path, kBitmapParserEntry, info), 0);
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(GetModuleHandleW(path), nullptr);
}

TEST_F(PluginLoaderTest, LibrariesWithoutTheExportsAreRefusedSilentlyAndNeverOpened) {
    struct Case { const char* plugin; const char16_t* entry; int expected; };
    // The last two rows use one file on purpose: being refused for the 3D entry must not prevent
    // the later load for the image entry.
    const Case cases[] = {
        {"test_plugin_unversioned", kBitmapParserEntry, 0},
        {"test_plugin_image_only", k3DParserEntry, 0},
        {"test_plugin_image_only", kBitmapParserEntry, 1},
    };
    for (const Case& c : cases) {
        const CString path = cs(install(c.plugin));
        _DllInfo info{};
        EXPECT_EQ(LoadPlugin(path, c.entry, info), c.expected) << c.plugin << " " << Utf8Of(c.entry);
        // Checked while a successful load is still held: a library that loads is not marked as
        // rejected, one that was refused is.
        EXPECT_EQ(IsPluginRejected(path, c.entry), c.expected ? FALSE : TRUE) << c.plugin;
        if (c.expected) {
            CString entry(c.entry);
            // Gives back the one lock this pass took, so no loaded plug-in is left for the next
            // pass.
            FreePlugin(info.module, entry, 0);
        } else {
            EXPECT_EQ(GetModuleHandleW(path), nullptr) << c.plugin;   // its code never ran
        }
    }
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(newLog().empty());
}

TEST_F(PluginLoaderTest, ALibraryTheDynamicLoaderRefusesIsExplained) {
    const CString path = cs(install("test_plugin_unloadable"));
    _DllInfo info{};
    EXPECT_EQ(LoadPlugin(path, kBitmapParserEntry, info), 0);
    ASSERT_EQ(m_boxes.size(), 1u);   // it offers GetLoadErrorMsg: the reason is shown
    // Find returning 0 means the text begins with this sentence. What follows comes from the
    // dynamic loader and is not compared word for word.
    EXPECT_TRUE(m_boxes[0].text.Find(u"Plugins contained in file " + path + u"\ncannot be loaded:\n") == 0)
        << ToUtf8(m_boxes[0].text);
    // The missing symbol's name must appear somewhere in the reason, which shows that the dynamic
    // loader's explanation was passed on.
    EXPECT_GE(m_boxes[0].text.Find(u"zentrimTestPluginMissingSymbol"), 0) << ToUtf8(m_boxes[0].text);
    // The same text goes to the box and to the log, as one entry.
    EXPECT_EQ(newLog(), std::vector<CString>{m_boxes[0].text});
    EXPECT_EQ(LoadPlugin(path, kBitmapParserEntry, info), 0);
    EXPECT_EQ(m_boxes.size(), 1u);

    // A file that is no library at all: refused before the dynamic loader sees it.
    const std::string text = m_plugins + "/notes.so";
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before LoadPlugin looks at the file.
    std::ofstream(text) << "not a library\n";
    EXPECT_EQ(LoadPlugin(cs(text), kBitmapParserEntry, info), 0);
    EXPECT_EQ(newLog().back(), u"File " + cs(text) + u"\nis not a plugin library that this software can load.");
}

TEST_F(PluginLoaderTest, OnlyPluginsInAFolderOthersCannotChangeAreOpened) {
    const bool root = ::geteuid() == 0;   // only root can hand files to other owners
    struct Case {
        const char* what;
        // Receives the fixture and so works in whichever folders makeFolders set last. It runs
        // just before the load, after those folders exist.
        std::function<std::string(PluginLoaderTest&)> prepare;   // the path to load
        int expected;
        const char* refusal;   // the start of the logged refusal, after the file's name
    };
    const char* kUnsafe = "\nare not used: ";
    const Case cases[] = {
        {"a 0755 folder of the user", [](PluginLoaderTest& t) { return t.install("test_plugin"); }, 1, nullptr},
        {"a file without execute bits", [](PluginLoaderTest& t) {
             // Mode 0644 must be accepted: mapping a library needs read permission, not execute
             // bits on the file.
             const std::string p = t.install("test_plugin");
             ::chmod(p.c_str(), 0644);
             return p;
         }, 1, nullptr},
        {"a folder under a sticky folder anyone may write", [](PluginLoaderTest& t) {
             ::chmod(t.m_app.c_str(), 01777);
             // In a folder with mode 01777 others may add files, but the sticky bit keeps them
             // from renaming or removing the user's Plugins folder, so this parent is accepted.
             return t.install("test_plugin");
         }, 1, nullptr},
        {"a folder others can write", [](PluginLoaderTest& t) {
             ::chmod(t.m_plugins.c_str(), 0777);
             return t.install("test_plugin");
         }, 0, kUnsafe},
        {"a folder its group can write", [](PluginLoaderTest& t) {
             ::chmod(t.m_plugins.c_str(), 0775);
             // Mode 0775 differs from the accepted 0755 only in the group's write bit, and that
             // alone is enough for a refusal.
             return t.install("test_plugin");
         }, 0, kUnsafe},
        {"a parent folder others can write", [](PluginLoaderTest& t) {
             ::chmod(t.m_app.c_str(), 0777);
             // The same open parent as in the sticky case but without the sticky bit: others could
             // now move Plugins away and put their own folder in its place.
             return t.install("test_plugin");
         }, 0, kUnsafe},
        {"a file others can write", [](PluginLoaderTest& t) {
             // In 0757 the last digit holds the write bit for others, while the group has none, so
             // this row tests the file's rule for others alone.
             const std::string p = t.install("test_plugin");
             ::chmod(p.c_str(), 0757);
             return p;
         }, 0, kUnsafe},
        {"a link in the folder", [](PluginLoaderTest& t) {
             // The real library lies one level up, in "app". The link's own path is inside the
             // plug-ins folder, yet it gets the same refusal as a file outside it.
             const std::string real = t.install("test_plugin", t.m_app + "/elsewhere.so");
             const std::string link = t.m_plugins + "/test_plugin.so";
             ::symlink(real.c_str(), link.c_str());
             return link;
         }, 0, "\nare not used: plugins are only loaded from the folder "},
        {"a file beside the folder", [](PluginLoaderTest& t) { return t.install("test_plugin", t.m_app + "/test_plugin.so"); },
         0, "\nare not used: plugins are only loaded from the folder "},
        {"a relative path", [](PluginLoaderTest& t) {
             // The library is in the right place with the right mode; only the relative spelling
             // of its path leads to the refusal.
             t.install("test_plugin");
             return std::string("Plugins/test_plugin.so");
         }, 0, "\nare not used: plugins are only loaded from the folder "},
    };
    auto run = [&](const Case& c) {
        const std::string path = c.prepare(*this);
        _DllInfo info{};
        // Counted after prepare and right before the load, so the difference belongs to this load
        // alone.
        const INT_PTR logBefore = static_cast<INT_PTR>(newLog().size());
        EXPECT_EQ(LoadPlugin(cs(path), kBitmapParserEntry, info), c.expected) << c.what;
        const std::vector<CString> log = newLog();
        if (c.expected) {
            CString entry(kBitmapParserEntry);
            FreePlugin(info.module, entry, 0);
            EXPECT_EQ(static_cast<INT_PTR>(log.size()), logBefore) << c.what;
        } else {
            // A refusal must write exactly one line. A fatal failure here leaves only the lambda,
            // so the cases after it still run.
            ASSERT_EQ(static_cast<INT_PTR>(log.size()), logBefore + 1) << c.what;
            EXPECT_EQ(log.back().Find(u"Plugins contained in file " + cs(path) + cs(c.refusal)), 0)
                << c.what << ": " << ToUtf8(log.back());
            EXPECT_TRUE(IsPluginRejected(cs(path), kBitmapParserEntry)) << c.what;
        }
    };
    int fresh = 0;
    for (const Case& c : cases) {
        // Refusals are remembered by path, so sharing one folder would let an early refusal decide
        // later cases. The ten cases use case1 to case10.
        makeFolders(m_root.Join("case" + std::to_string(++fresh)));   // each case in folders of its own
        run(c);
    }
    // Changing the owner needs root, so for other users this part is left out. It goes on with
    // case11 and case12.
    if (root) {
        // Owners other than root and the user.
        for (bool ownFolder : {false, true}) {
            makeFolders(m_root.Join("case" + std::to_string(++fresh)));
            const std::string path = install("test_plugin");
            // First the file and then the Plugins folder goes to an unrelated owner, while the
            // modes stay at 0755, so ownership alone must cause the refusal.
            ASSERT_EQ(::chown(ownFolder ? m_plugins.c_str() : path.c_str(), 54321, 54321), 0);
            _DllInfo info{};
            EXPECT_EQ(LoadPlugin(cs(path), kBitmapParserEntry, info), 0) << ownFolder;
            ASSERT_FALSE(newLog().empty());
            // The message names the item that broke the rule: the library's path in the first
            // pass, the folder without its closing slash in the second.
            EXPECT_EQ(newLog().back(), u"Plugins contained in file " + cs(path) + u"\nare not used: " +
                                           (ownFolder ? cs(m_plugins) : cs(path)) +
                                           u"\nbelongs neither to you nor to the administrator, or other users can change it.");
        }
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PluginLoaderTest, TheScanRegistersTheTypesOfThePlugins) {
    install("test_plugin");
    const CString imageOnly = cs(install("test_plugin_image_only"));
    const CString release51 = cs(install("test_plugin_release51"));
    // A good library under the wrong ending, so only its name can keep the scan away from it.
    const CString sox = cs(install("test_plugin", m_plugins + "/extra.sox"));   // not exactly ".so": not tried
    const CString text = cs(m_plugins + "/readme.so");
    std::ofstream(ToUtf8(text)) << "not a library\n";

    RegisterIOPlugins(0x1000);
    CFileExt type;
    ASSERT_TRUE(fileGetExtensionInfo('TPLG', type));
    // The callback ties the type to its plug-in; the front end further down gets its parser for
    // this type.
    EXPECT_NE(type.m_callback, nullptr);
    EXPECT_FALSE(fileGetExtensionInfo('TP3D', type));   // declared by the image entry of no plug-in
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_GE(m_boxes[0].text.Find(release51), 0);
    // The text file is the only entry: the library of the wrong release is reported by its box and
    // adds nothing to the log.
    EXPECT_EQ(newLog(), std::vector<CString>{u"File " + text + u"\nis not a plugin library that this software can load."});
    // It was skipped and not refused, so no mark is left against it.
    EXPECT_FALSE(IsPluginRejected(sox, kBitmapParserEntry));
    {
        // A front end for the plug-in's type gets its parser from the plug-in.
        CTestFileIo io(CFileNameSpec(u"/data/picture.tplg"), FILE_PARSER_LOADING | FILE_PARSER_NO_STORED_OPTIONS, nullptr);
        // The file name's ending selects the registered type. The front end goes out of scope
        // before FreeIOPlugins below, so it is gone before the plug-in's code can be unloaded.
        CFileParser* parser = io.CreateParser();
        ASSERT_NE(parser, nullptr);
        EXPECT_EQ(parser->GetFileIo(), &io);
    }

    // This scan asks for the 3D entry. The image-only library lacks it and is refused for that
    // entry alone; its image entry stays usable.
    RegisterIOPlugins(0x4000);
    ASSERT_TRUE(fileGetExtensionInfo('TP3D', type));
    EXPECT_NE(type.m_callback, nullptr);
    EXPECT_TRUE(IsPluginRejected(imageOnly, k3DParserEntry));
    EXPECT_FALSE(IsPluginRejected(imageOnly, kBitmapParserEntry));
    EXPECT_EQ(m_boxes.size(), 1u);   // the wrong release is not asked again

    RegisterIOPlugins(0x2000);   // no parser kind: nothing
    // One call for each scan that loaded something. Only after both may the modules be gone, which
    // the null handle confirms.
    FreeIOPlugins(0x1000);
    FreeIOPlugins(0x4000);
    const HINSTANCE module = GetModuleHandleW(imageOnly);
    EXPECT_EQ(module, nullptr);
    // The registry is shared by the whole process, so the test takes out its two types and leaves
    // nothing for later tests to find.
    gRegisteredFiles.RemoveClass('TPLG');
    gRegisteredFiles.RemoveClass('TP3D');
}

TEST_F(PluginLoaderTest, TheFolderIsKeptAsGivenOrFoundInTheApplicationFolder) {
    SetPluginsDirectory(u"/some/Where");
    // A folder that was set is returned unchanged: no closing slash is added, and even with
    // argument 1 it is not created.
    EXPECT_EQ(GetPluginsDirectory(1), CString(u"/some/Where"));
    EXPECT_FALSE(std::filesystem::exists("/some/Where"));

    const CString previousApplication = GetApplicationPath();
    SetApplicationPath(cs(m_root.Join("Program")));
    ::mkdir(m_root.Join("Program").c_str(), 0755);
    // An empty setting makes GetPluginsDirectory work the folder out from the application path.
    gPluginsDirectory.Empty();
    EXPECT_EQ(GetPluginsDirectory(0), cs(m_root.Join("Program/Plugins/")));
    EXPECT_FALSE(std::filesystem::exists(m_root.Join("Program/Plugins")));
    // Emptied again so that the second call also starts without a set folder and differs from the
    // first only in its argument.
    gPluginsDirectory.Empty();
    EXPECT_EQ(GetPluginsDirectory(1), cs(m_root.Join("Program/Plugins/")));
    struct stat info;
    ASSERT_EQ(::stat(m_root.Join("Program/Plugins").c_str(), &info), 0);
    // The mask drops the file type bits. Mode 0755 gives neither the group nor others write
    // access, as the loader's folder rules demand.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    // Only the application path is restored here; TearDown puts the plug-ins folder back.
    SetApplicationPath(previousApplication);
}

}  // namespace
