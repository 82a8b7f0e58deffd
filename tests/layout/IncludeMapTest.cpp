// SPDX-License-Identifier: MIT
// The README's map of the tree says from which folders each folder's code may include headers.
// These tests read that table and every quoted #include of the product's C and C++ files, so the
// map stays the build's: an include the map does not allow fails, and so does an allowed edge
// that no include uses any more.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = KV4810_SOURCE_DIR;

// The README line that the table follows.
constexpr const char* kMapMarker = "<!-- include-map -->";

// Headers the build writes (from fx2/registers.txt), with the folder that owns their source.
const std::map<std::string, std::string> kGeneratedHeaders{{"Fx2Registers.h", "fx2"}, {"fx2regs.h", "fx2"}};

// Folder -> the folders it includes from.
using Edges = std::map<std::string, std::set<std::string>>;

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" `");
    const auto last = text.find_last_not_of(" `");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::set<std::string> ListCell(const std::string& cell)
{
    std::set<std::string> folders;
    std::stringstream items(cell);
    for (std::string item; std::getline(items, item, ',');) {
        if (const std::string folder = Trim(item); !folder.empty() && folder != "-")
            folders.insert(folder);
    }
    return folders;
}

// The table after the marker: "| folder | includes from |", a separator row, then one row a folder.
Edges ReadMap()
{
    std::ifstream readme(kRoot / "README.md");
    std::string line;
    while (std::getline(readme, line) && line.find(kMapMarker) == std::string::npos) {}
    Edges map;
    const std::regex row(R"(^\|([^|]+)\|([^|]*)\|\s*$)");
    for (int rowNumber = 0; std::getline(readme, line) && line.starts_with("|"); ++rowNumber) {
        std::smatch cells;
        if (rowNumber >= 2 && std::regex_match(line, cells, row))
            map[Trim(cells[1])] = ListCell(cells[2]);
    }
    return map;
}

// The deepest folder of the map that holds the file, or "" for none.
std::string FolderOf(const fs::path& relative, const Edges& map)
{
    std::string owner;
    const std::string path = relative.generic_string();
    for (const auto& [folder, _] : map) {
        if (path.starts_with(folder + "/") && folder.size() > owner.size())
            owner = folder;
    }
    return owner;
}

bool IsSource(const fs::path& path)
{
    const auto extension = path.extension();
    return extension == ".c" || extension == ".cpp" || extension == ".h";
}

// Every C and C++ file under the map's top-level folders, relative to the root.
std::vector<fs::path> ProductFiles(const Edges& map)
{
    std::set<fs::path> tops;
    for (const auto& [folder, _] : map)
        tops.insert(*fs::path(folder).begin());
    std::vector<fs::path> files;
    for (const auto& top : tops) {
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
            if (entry.is_regular_file() && IsSource(entry.path()))
                files.push_back(fs::relative(entry.path(), kRoot));
        }
    }
    return files;
}

std::vector<std::string> QuotedIncludes(const fs::path& file)
{
    std::ifstream source(kRoot / file);
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> headers;
    for (std::string line; std::getline(source, line);) {
        std::smatch match;
        if (std::regex_search(line, match, include))
            headers.push_back(fs::path(match[1].str()).filename().string());
    }
    return headers;
}

// What the tree's includes say, with every file or header the map cannot place.
struct TreeIncludes {
    Edges Found;
    std::vector<std::string> Problems;
};

TreeIncludes ReadTree(const Edges& map)
{
    TreeIncludes tree;
    const auto files = ProductFiles(map);
    // Headers are included by name through include directories, so a name must be one file.
    std::map<std::string, std::string> headerFolder(kGeneratedHeaders.begin(), kGeneratedHeaders.end());
    for (const auto& file : files) {
        if (file.extension() != ".h")
            continue;
        const auto [where, added] = headerFolder.emplace(file.filename().string(), FolderOf(file, map));
        if (!added)
            tree.Problems.push_back(file.generic_string() + ": a header of the same name is in " + where->second);
    }
    for (const auto& file : files) {
        const std::string from = FolderOf(file, map);
        if (from.empty()) {
            tree.Problems.push_back(file.generic_string() + ": in no folder of the map");
            continue;
        }
        for (const auto& header : QuotedIncludes(file)) {
            const auto found = headerFolder.find(header);
            if (found == headerFolder.end())
                tree.Problems.push_back(file.generic_string() + ": includes " + header + ", found nowhere");
            else if (found->second != from)
                tree.Found[from].insert(found->second);
        }
    }
    return tree;
}

std::string Describe(const Edges& edges)
{
    std::string text;
    for (const auto& [from, targets] : edges) {
        for (const auto& to : targets)
            text += "  " + from + " -> " + to + "\n";
    }
    return text;
}

// The edges of `left` that `right` lacks.
Edges Missing(const Edges& left, const Edges& right)
{
    Edges missing;
    for (const auto& [from, targets] : left) {
        const auto other = right.find(from);
        for (const auto& to : targets) {
            if (other == right.end() || !other->second.contains(to))
                missing[from].insert(to);
        }
    }
    return missing;
}

class IncludeMap : public ::testing::Test {
protected:
    const Edges map_ = ReadMap();
    const TreeIncludes tree_ = ReadTree(map_);
};

TEST_F(IncludeMap, TheReadmeHoldsTheMap)
{
    EXPECT_TRUE(map_.contains("board")) << "no table after " << kMapMarker << " in README.md";
    for (const auto& [folder, targets] : map_) {
        EXPECT_TRUE(fs::is_directory(kRoot / folder)) << folder;
        for (const auto& to : targets)
            EXPECT_TRUE(map_.contains(to)) << folder << " includes from " << to << ", a folder the map lacks";
    }
}

TEST_F(IncludeMap, EveryFileAndHeaderHasItsPlace)
{
    for (const auto& problem : tree_.Problems)
        ADD_FAILURE() << problem;
}

TEST_F(IncludeMap, EveryIncludeIsAnEdgeTheMapAllows)
{
    const Edges unlisted = Missing(tree_.Found, map_);
    EXPECT_TRUE(unlisted.empty()) << "includes the README's map does not allow:\n" << Describe(unlisted);
}

TEST_F(IncludeMap, EveryEdgeOfTheMapIsOneTheBuildHas)
{
    const Edges unused = Missing(map_, tree_.Found);
    EXPECT_TRUE(unused.empty()) << "edges of the README's map that no include uses:\n" << Describe(unused);
}

} // namespace
