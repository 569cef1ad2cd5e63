/*
 * Tests RegistryIniFile, which turns a backslash-separated key path into an .ini file under the
 * config home and reads and writes sections and values in it. ConfigHomeFixture points
 * XDG_CONFIG_HOME at a fresh temporary folder for each test, so every test starts from an empty
 * home, and restores the variable afterwards. The tests cover how key paths map to files, and how
 * existing folders and files are found whatever their case. They also check that malformed,
 * oversized or non-regular files yield defaults, that write failures are reported, and that
 * changes which change nothing leave the file untouched.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/RegistryIniFile.h"
#include "support/ReadOnlyFolder.h"
#include "support/TextFile.h"
#include "support/TrapFifo.h"

namespace fs = std::filesystem;
using platform::RegistryIniFile;

namespace {

// Points XDG_CONFIG_HOME at a fresh folder for the test's life.
class ConfigHomeFixture : public ::testing::Test {
protected:
    // The previous value is saved first so TearDown can restore it. mkdtemp fills in the XXXXXX of
    // the pattern in place, which is why it gets the string's mutable buffer.
    void SetUp() override {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldXdg_ = old;
        std::string pattern = (fs::temp_directory_path() / "registry_test_XXXXXX").string();
        home_ = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    }
    // Restores the saved value, or unsets the variable when there was none before. remove_all
    // takes an error_code so a failed removal cannot throw during teardown.
    void TearDown() override {
        if (oldXdg_) {
            ::setenv("XDG_CONFIG_HOME", oldXdg_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    static std::string ReadFile(const fs::path& path) { return test_support::ReadFile(path); }
    // Creates the parent folders first, so a test can lay down a file in folders that do not exist
    // yet.
    static void WriteFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        test_support::WriteFile(path, text);
    }

    fs::path home_;
    // An empty optional means the variable was unset, which TearDown must tell apart from an empty
    // value.
    std::optional<std::string> oldXdg_;
};

}  // namespace

// A leading "software" segment is stripped whatever its case. Empty segments from leading,
// trailing or doubled backslashes are skipped, and the last segment becomes the .ini file. Keys
// that leave no segment, or hold ".." or a '/', map to no file.
TEST_F(ConfigHomeFixture, KeyPathsMapToFilesUnderTheConfigHome) {
    struct Case {
        const char* key;
        const char* file;  // relative to the config home; "" for none
    };
    const Case cases[] = {
        {"software\\Merovan\\Vardeko", "Merovan/Vardeko.ini"},
        {"\\SOFTWARE\\Merovan\\Tessaly\\Selvitra", "Merovan/Tessaly/Selvitra.ini"},
        {"\\SOFTWARE\\Merovan\\Common\\", "Merovan/Common.ini"},
        {"Merovan\\Vardeko", "Merovan/Vardeko.ini"},
        {"SoftWare\\\\Merovan\\\\X", "Merovan/X.ini"},
        {"software", ""},
        {"", ""},
        {"software\\..\\x", ""},
        {"software\\a/b", ""},
    };
    for (const Case& c : cases) {
        // A case with an empty file string expects an empty path.
        const fs::path expected = c.file[0] ? home_ / c.file : fs::path();
        EXPECT_EQ(RegistryIniFile(c.key).FilePath(), expected) << c.key;
    }
}

TEST_F(ConfigHomeFixture, WritesCreateTheFoldersAndReadBack) {
    RegistryIniFile reg("software\\Merovan\\Vardeko");
    // The read before any write finds no file and returns its default of 460.
    EXPECT_EQ(reg.ReadInteger("CTS", "Vardeko_WindowDiv", 460), 460);
    ASSERT_TRUE(reg.WriteString("CTS", "Vardeko_COM_Device", "/dev/pts/7"));
    ASSERT_TRUE(reg.WriteInteger("CTS", "Vardeko_Timeout", 30));
    // The file text shows the section header followed by the keys in the order they were written.
    EXPECT_EQ(ReadFile(home_ / "Merovan/Vardeko.ini"), "[CTS]\nVardeko_COM_Device=/dev/pts/7\nVardeko_Timeout=30\n");
    // Another object on the same key in other case sees the values at once.
    RegistryIniFile other("\\SOFTWARE\\MEROVAN\\vardeko\\");
    // Both section and key are matched without regard to case.
    EXPECT_EQ(other.ReadString("cts", "vardeko_com_device", ""), "/dev/pts/7");
    ASSERT_TRUE(other.WriteBool("CTS", "Flag", true));
    // reg reads the value written through other, and other's write kept reg's earlier values.
    EXPECT_EQ(reg.ReadInteger("CTS", "Vardeko_Timeout", 0), 30) << "a write keeps the other values";
    EXPECT_TRUE(reg.ReadBool("CTS", "Flag", false));
    EXPECT_THAT(reg.Keys("CTS"), ::testing::ElementsAre("Vardeko_COM_Device", "Vardeko_Timeout", "Flag"));
    ASSERT_TRUE(reg.DeleteKey("CTS", "Flag"));
    EXPECT_FALSE(reg.ValueExists("CTS", "Flag"));
    ASSERT_TRUE(reg.EraseSection("CTS"));
    EXPECT_FALSE(reg.SectionExists("CTS"));
}

// The file already exists with different case in every part, and FilePath returns that existing
// spelling.
TEST_F(ConfigHomeFixture, ExistingFoldersAndFilesAreFoundWhateverTheirCase) {
    WriteFile(home_ / "MEROVAN" / "tessaly" / "SELVITRA.INI", "[COM]\nPortName=Sink\n");
    RegistryIniFile reg("\\SOFTWARE\\Merovan\\Tessaly\\Selvitra");
    EXPECT_EQ(reg.FilePath(), home_ / "MEROVAN" / "tessaly" / "SELVITRA.INI");
    EXPECT_EQ(reg.ReadString("COM", "PortName", ""), "Sink");
    ASSERT_TRUE(reg.WriteString("Window", "Left", "5"));
    // A new section goes after the existing one, separated by a blank line.
    EXPECT_EQ(ReadFile(home_ / "MEROVAN" / "tessaly" / "SELVITRA.INI"), "[COM]\nPortName=Sink\n\n[Window]\nLeft=5\n");
    EXPECT_FALSE(fs::exists(home_ / "Merovan")) << "no second folder in another case";
}

TEST_F(ConfigHomeFixture, SectionNamesStayPlain) {
    RegistryIniFile reg("\\SOFTWARE\\Merovan\\Common\\");
    // The space in "GUI Colors" is written into the header as it stands.
    ASSERT_TRUE(reg.WriteInteger("GUI Colors", "ControlMatchColor", 65280));
    EXPECT_EQ(ReadFile(home_ / "Merovan/Common.ini"), "[GUI Colors]\nControlMatchColor=65280\n");
}

TEST_F(ConfigHomeFixture, BadFilesGiveDefaults) {
    RegistryIniFile reg("software\\Merovan\\Vardeko");
    // A line without '=' and a non-numeric value both give the default. The garbage line does not
    // stop Vardeko_Width=900 further down from being read.
    WriteFile(home_ / "Merovan/Vardeko.ini", "[CTS]\nVardeko_Left\nVardeko_Top=abc\ngarbage line\nVardeko_Width=900\n");
    EXPECT_EQ(reg.ReadInteger("CTS", "Vardeko_Left", 11), 11);
    EXPECT_EQ(reg.ReadInteger("CTS", "Vardeko_Top", 22), 22);
    EXPECT_EQ(reg.ReadInteger("CTS", "Vardeko_Width", 0), 900);
    // A folder where the file should be: nothing reads, nothing writes.
    fs::remove(home_ / "Merovan/Vardeko.ini");
    fs::create_directory(home_ / "Merovan/Vardeko.ini");
    EXPECT_EQ(reg.ReadString("CTS", "Vardeko_COM_Device", "none"), "none");
    EXPECT_FALSE(reg.WriteString("CTS", "Vardeko_COM_Device", "/dev/ttyS0"));
    // A FIFO there: never opened (the open would wait for a writer), read as
    // no file, and not replaced.
    fs::remove(home_ / "Merovan/Vardeko.ini");
    // Released() staying false means nothing opened the FIFO for reading.
    test_support::TrapFifo fifo(home_ / "Merovan/Vardeko.ini");
    ASSERT_TRUE(fifo.Made());
    EXPECT_EQ(reg.ReadInteger("CTS", "Vardeko_Width", 780), 780);
    EXPECT_FALSE(reg.ValueExists("CTS", "Vardeko_Width"));
    EXPECT_FALSE(reg.WriteInteger("CTS", "Vardeko_Width", 900));
    EXPECT_TRUE(fifo.StillAFifo());
    EXPECT_FALSE(fifo.Released()) << "the FIFO was opened for reading";
}

// A settings file far too large to be one is not read (a sparse file of
// 2 GiB stands in for a huge one): it gives the defaults, the notice says so,
// and the next write replaces it with the written values.
TEST_F(ConfigHomeFixture, ATooLargeFileCountsAsAbsentAndTheNextWriteReplacesIt) {
    // NotReadNotice is empty both when there is no file and when the file is read.
    RegistryIniFile reg("software\\Merovan\\Vardeko");
    const fs::path file = home_ / "Merovan/Vardeko.ini";
    EXPECT_EQ(reg.NotReadNotice(), "") << "no file";
    WriteFile(file, "[CTS]\nVardeko_Left=5\n");
    EXPECT_EQ(reg.NotReadNotice(), "") << "a file that is read";
    // off_t{2} << 30 is 2147483648 bytes, so truncate makes a sparse file of that size.
    ASSERT_EQ(::truncate(file.c_str(), off_t{2} << 30), 0);
    EXPECT_EQ(reg.ReadInteger("CTS", "Vardeko_Left", 11), 11);
    EXPECT_EQ(reg.NotReadNotice(), "Settings file \"" + file.string() + "\" was not read: File too large");
    ASSERT_TRUE(reg.WriteInteger("CTS", "Vardeko_Top", 7));
    // The write replaces the oversized file outright, so the earlier Vardeko_Left=5 is gone and
    // TakeWriteError has nothing to report.
    EXPECT_EQ(ReadFile(file), "[CTS]\nVardeko_Top=7\n");
    EXPECT_EQ(reg.TakeWriteError(), "");
    // Anything else that is there but unreadable stays, and is named.
    fs::remove(file);
    test_support::TrapFifo fifo(file);
    ASSERT_TRUE(fifo.Made());
    // A FIFO gives a different notice, and the write is refused with a "Cannot read" reason
    // instead of replacing it.
    EXPECT_EQ(reg.NotReadNotice(), "Settings file \"" + file.string() + "\" was not read: Not a regular file");
    EXPECT_FALSE(reg.WriteInteger("CTS", "Vardeko_Top", 8));
    EXPECT_EQ(reg.TakeWriteError(), "Cannot read " + file.string() + ": Not a regular file");
    EXPECT_FALSE(fifo.Released());
}

// A write that fails says why, in the system's words, until it is taken;
// the file stays as it was.
TEST_F(ConfigHomeFixture, AFailedWriteKeepsItsReasonUntilTaken) {
    RegistryIniFile reg("software\\Merovan\\Vardeko");
    const fs::path file = home_ / "Merovan/Vardeko.ini";
    WriteFile(file, "[CTS]\nVardeko_Left=5\n");
    {
        // Writes() being false confirms the permissions really block writes for the account
        // running the test.
        test_support::ReadOnlyFolder readOnly(file.parent_path());
        ASSERT_FALSE(readOnly.Writes());
        EXPECT_FALSE(reg.WriteInteger("CTS", "Vardeko_Left", 6));
        EXPECT_FALSE(reg.WriteInteger("CTS", "Vardeko_Top", 7));
    }
    // Two writes failed, but only the first reason is kept. Taking it empties the slot, so the
    // second call returns "".
    EXPECT_EQ(reg.TakeWriteError(), "Cannot create " + file.string() + ": " + std::strerror(EACCES)) << "the first";
    EXPECT_EQ(reg.TakeWriteError(), "");
    EXPECT_EQ(ReadFile(file), "[CTS]\nVardeko_Left=5\n");
}

// A settings file whose lines end in CR CR LF reads as one with LF, and a
// digit that is not ASCII makes no number.
TEST_F(ConfigHomeFixture, CarriageReturnsAndNonAsciiDigits) {
    // Lines end in CR CR LF. Top and Width hold non-ASCII digit bytes and are expected to read as
    // their defaults.
    WriteFile(home_ / "Merovan/Tessaly/Selvitra.ini",
              "[Window]\r\r\nLeft=12\r\r\nTop=\xEF\xBC\x93\r\r\nWidth=\xD9\xA3\xD9\xA0\xD9\xA0\r\r\n"
              "[COM]\r\r\nPortName=Sink 1\r\r\n");
    RegistryIniFile reg("\\SOFTWARE\\Merovan\\Tessaly\\Selvitra");
    EXPECT_EQ(reg.ReadInteger("Window", "Left", 0), 12);
    EXPECT_EQ(reg.ReadInteger("Window", "Top", 0), 0) << "fullwidth 3";
    EXPECT_EQ(reg.ReadInteger("Window", "Width", -1), -1) << "Arabic-Indic 300";
    EXPECT_EQ(reg.ReadString("COM", "PortName", ""), "Sink 1");
    // The rewrite uses plain LF endings, keeps the non-ASCII values byte for byte and puts a blank
    // line between the sections.
    ASSERT_TRUE(reg.WriteInteger("Window", "Left", 13));
    EXPECT_EQ(ReadFile(home_ / "Merovan/Tessaly/Selvitra.ini"),
              "[Window]\nLeft=13\nTop=\xEF\xBC\x93\nWidth=\xD9\xA3\xD9\xA0\xD9\xA0\n\n[COM]\nPortName=Sink 1\n");
}

TEST_F(ConfigHomeFixture, ChangesThatChangeNothingLeaveTheFileAlone) {
    // Deleting a key or erasing a section with no file present reports success and creates neither
    // file nor folder.
    RegistryIniFile reg("software\\Merovan\\Vardeko");
    ASSERT_TRUE(reg.DeleteKey("CTS", "Vardeko_Left"));
    ASSERT_TRUE(reg.EraseSection("CTS"));
    EXPECT_TRUE(fs::is_empty(home_)) << "no file and no folder for nothing";
    // A hand-edited file keeps its comments until a value really changes.
    WriteFile(home_ / "Merovan/Vardeko.ini", "; mine\n[CTS]\nVardeko_Left=5\n");
    // Writing the value the file already holds leaves the comment line in place. A real change
    // rewrites the file without it.
    ASSERT_TRUE(reg.WriteInteger("CTS", "Vardeko_Left", 5));
    EXPECT_EQ(ReadFile(home_ / "Merovan/Vardeko.ini"), "; mine\n[CTS]\nVardeko_Left=5\n");
    ASSERT_TRUE(reg.WriteInteger("CTS", "Vardeko_Left", 6));
    EXPECT_EQ(ReadFile(home_ / "Merovan/Vardeko.ini"), "[CTS]\nVardeko_Left=6\n");
}

TEST_F(ConfigHomeFixture, KeysThatNameNoFileReadDefaultsAndRefuseWrites) {
    // "SOFTWARE" alone names no file, so reads give the default and writes fail without creating
    // anything.
    RegistryIniFile reg("SOFTWARE");
    EXPECT_EQ(reg.ReadString("S", "k", "d"), "d");
    EXPECT_FALSE(reg.WriteString("S", "k", "v"));
    EXPECT_TRUE(fs::is_empty(home_));
}

TEST_F(ConfigHomeFixture, WithoutXdgConfigHomeTheHomeConfigFolderIsUsed) {
    const char* oldHome = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned.
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    // A relative XDG_CONFIG_HOME is ignored just as an unset one is, and $HOME/.config is used
    // instead.
    EXPECT_EQ(RegistryIniFile("software\\Merovan\\Vardeko").FilePath(), home_ / ".config/Merovan/Vardeko.ini");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryIniFile::ConfigHome(), home_ / ".config");
    if (oldHome) {
        ::setenv("HOME", savedHome.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}
