/*
 * Maps a registry key path onto one ini file under the configuration home and makes each registry
 * call one whole pass over that file. The constructor splits the key path into components once;
 * FilePath resolves them against the folders as they are at each call, matching case through
 * ChildNoCase. Every read loads a fresh IniFile through LoadNow and asks it. Every write goes
 * through Store, which loads the file, applies the change and saves only when the text differs.
 * The first write failure is kept in writeError_ until TakeWriteError hands it over.
 */
#include "platform/RegistryIniFile.h"

#include "platform/RegularFile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <utility>

namespace platform {
namespace {

std::vector<std::string> SplitKeyPath(std::string_view keyPath) {
    std::vector<std::string> parts;
    while (!keyPath.empty()) {
        const size_t sep = keyPath.find('\\');
        const std::string_view part = keyPath.substr(0, sep);
        // Empty parts are skipped, so "\SOFTWARE\Merovan\Common\" gives SOFTWARE, Merovan, Common,
        // and then, with the first dropped, Merovan, Common.
        if (!part.empty()) parts.emplace_back(part);
        keyPath.remove_prefix(sep == std::string_view::npos ? keyPath.size() : sep + 1);
    }
    // Only a first component equal to "software" in any case is dropped; a later one stays a
    // folder.
    if (!parts.empty() && EqualNoCase(parts.front(), "software")) parts.erase(parts.begin());
    for (const std::string& part : parts) {
        // Any part that would step out of its folder or split into two path components empties the
        // whole list, so the key names no file.
        if (part == "." || part == ".." || part.find('/') != std::string::npos) return {};
    }
    return parts;
}

// `folder`/`name`, or the entry of `folder` whose name equals `name` but for
// case when there is no exact one (the first such in name order).
std::filesystem::path ChildNoCase(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    const std::filesystem::path exact = folder / name;
    // symlink_status does not follow a link, so a link of the exact name, even a dangling one, is
    // taken as it is.
    if (std::filesystem::exists(std::filesystem::symlink_status(exact, ec))) return exact;
    std::string best;
    // An error opening or reading the folder, a missing folder included, ends the search, and the
    // exact path is returned.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        // Keeping the smallest name makes the choice independent of the order in which the folder
        // lists its entries: "Merovan" wins over "merovan" when both are there.
        if (EqualNoCase(candidate, name) && (best.empty() || candidate < best)) best = candidate;
    }
    return best.empty() ? exact : folder / best;
}

}  // namespace

RegistryIniFile::RegistryIniFile(std::string_view keyPath) : components_(SplitKeyPath(keyPath)) {}

std::filesystem::path RegistryIniFile::ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative value is skipped, as the XDG base directory specification requires.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::filesystem::path(home) / ".config";
    // With HOME unset or empty, the user's entry in the password database gives the home folder.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return std::filesystem::path(pw->pw_dir) / ".config";
    return {};
}

std::filesystem::path RegistryIniFile::FilePath() const {
    std::filesystem::path path = ConfigHome();
    if (components_.empty() || path.empty()) return {};
    // Each folder is resolved inside the one found before it, so a folder that differs in case is
    // followed to the file inside it; ".ini" is added before matching, so "VARDEKO.INI" matches
    // too.
    for (size_t i = 0; i + 1 < components_.size(); ++i) path = ChildNoCase(path, components_[i]);
    return ChildNoCase(path, components_.back() + ".ini");
}

IniFile RegistryIniFile::LoadNow() const {
    IniFile ini;
    // Load's result is ignored: a file that cannot be read gives empty content, so every read gets
    // its default.
    if (const std::filesystem::path path = FilePath(); !path.empty()) ini.Load(path);
    return ini;
}

template <typename Change>
bool RegistryIniFile::Store(Change change) {
    // Only the first failure is kept; later ones still return false.
    auto failed = [this](const std::string& what) {
        if (writeError_.empty()) writeError_ = what;
        return false;
    };
    const std::filesystem::path path = FilePath();
    if (path.empty()) return failed("No folder for the settings");
    IniFile ini;
    // A file that is there but cannot be read (or is no regular file) is not
    // replaced by one that holds only the new value; one too large to be
    // settings counts as absent.
    std::string unreadable;
    // Load leaves `unreadable` empty when no file is there, so a missing file starts from empty
    // content.
    if (!ini.Load(path, &unreadable) && !unreadable.empty() && unreadable != kFileTooLarge)
        return failed("Cannot read " + path.string() + ": " + unreadable);
    const std::string before = ini.Text();
    // A change the IniFile refuses returns false without recording an error.
    if (!change(ini)) return false;
    // The comparison is between parsed forms: comments, blank lines and ignored lines in the file
    // do not make a write save, and a save that does happen writes Text(), without them.
    if (ini.Text() == before) return true;  // nothing to store (a missing key deleted, a value written again)
    std::error_code ec;
    // A failure here is not reported on its own; the save that follows then fails, and its error
    // is kept.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string error;
    return ini.Save(path, &error) || failed(error);
}

// std::exchange returns the kept error and leaves an empty one, so the next failure is recorded
// again.
std::string RegistryIniFile::TakeWriteError() { return std::exchange(writeError_, std::string()); }

std::string RegistryIniFile::NotReadNotice() const {
    const std::filesystem::path path = FilePath();
    if (path.empty()) return {};
    IniFile ini;
    std::string why;
    // A load of its own; an empty `why` means the file is missing, which needs no notice. A file
    // above kMaxFileBytes gives a notice here, although Store treats it as absent.
    if (ini.Load(path, &why) || why.empty()) return {};
    return "Settings file \"" + path.string() + "\" was not read: " + why;
}

std::string RegistryIniFile::ReadString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const {
    // Each read loads the file again, so two reads in a row may see different content if the file
    // changes between them.
    return LoadNow().ReadString(section, key, defaultValue);
}

int32_t RegistryIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
    return LoadNow().ReadInteger(section, key, defaultValue);
}

bool RegistryIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return LoadNow().ReadBool(section, key, defaultValue);
}

bool RegistryIniFile::SectionExists(std::string_view section) const { return LoadNow().SectionExists(section); }

bool RegistryIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return LoadNow().ValueExists(section, key);
}

std::vector<std::string> RegistryIniFile::Sections() const { return LoadNow().Sections(); }

std::vector<std::string> RegistryIniFile::Keys(std::string_view section) const { return LoadNow().Keys(section); }

bool RegistryIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    return Store([&](IniFile& ini) { return ini.WriteString(section, key, value); });
}

bool RegistryIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    return Store([&](IniFile& ini) { return ini.WriteInteger(section, key, value); });
}

bool RegistryIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return Store([&](IniFile& ini) { return ini.WriteBool(section, key, value); });
}

bool RegistryIniFile::EraseSection(std::string_view section) {
    return Store([&](IniFile& ini) {
        ini.EraseSection(section);
        return true;
    });
}

bool RegistryIniFile::DeleteKey(std::string_view section, std::string_view key) {
    return Store([&](IniFile& ini) {
        ini.DeleteKey(section, key);
        return true;
    });
}

}  // namespace platform
