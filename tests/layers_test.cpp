// The folders point one way. docs/architecture.dot is the table: an arrow A -> B allows files in
// A to include files in B; every other include between folders breaks the layering. The picture
// in docs/ is drawn from the same file, so the two cannot drift apart.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = KORVID_SOURCE_DIR;

// The folder a source belongs to in the table: host's parts one by one, the rest by their top.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find('/');
  if (slash == std::string::npos) return "";
  const std::string top = path.substr(0, slash);
  if (top != "host") return top;
  const auto second = path.find('/', slash + 1);
  return second == std::string::npos ? top : path.substr(0, second);
}

struct Table {
  std::set<std::string> folders;
  std::set<std::pair<std::string, std::string>> arrows;
};

Table ReadTable() {
  std::ifstream in(kRoot / "docs/architecture.dot");
  std::stringstream text;
  text << in.rdbuf();
  const std::string dot = text.str();
  Table table;
  const std::regex arrow(R"re("([^"]+)"\s*->\s*"([^"]+)")re");
  for (std::sregex_iterator it(dot.begin(), dot.end(), arrow), end; it != end; ++it) {
    table.arrows.emplace((*it)[1], (*it)[2]);
  }
  const std::regex node(R"re("([^"]+)"\s*;)re");
  for (std::sregex_iterator it(dot.begin(), dot.end(), node), end; it != end; ++it) {
    table.folders.insert((*it)[1]);
  }
  return table;
}

struct Include {
  std::string file;
  int line;
  std::string target;
};

// Every include "..." of the project's own sources, outside the tests and measurements, which
// may include anything.
std::vector<Include> ProjectIncludes() {
  std::vector<Include> includes;
  const std::set<std::string> outside = {"build", "tests", "bench", "fuzz", ".git", ".ci"};
  for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = fs::relative(it->path(), kRoot).generic_string();
    if (it->is_directory()) {
      if (outside.count(relative) != 0 || it->path().filename() == "node_modules") {
        it.disable_recursion_pending();
      }
      continue;
    }
    const auto extension = it->path().extension();
    if (extension != ".cpp" && extension != ".h") continue;
    std::ifstream in(it->path());
    std::string line;
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::smatch match;
    for (int number = 1; std::getline(in, line); ++number) {
      if (std::regex_search(line, match, include)) includes.push_back({relative, number, match[1]});
    }
  }
  return includes;
}

TEST(Layers, EveryIncludeFollowsAnArrowOfTheTable) {
  const Table table = ReadTable();
  ASSERT_GT(table.arrows.size(), 10u) << "docs/architecture.dot: no arrows read";
  const auto includes = ProjectIncludes();
  ASSERT_FALSE(includes.empty());
  for (const Include& include : includes) {
    const std::string from = FolderOf(include.file);
    const std::string to = FolderOf(include.target);
    EXPECT_EQ(table.folders.count(from), 1u)
        << include.file << ": its folder " << from << " is not in docs/architecture.dot";
    if (from == to || to.empty()) continue;
    EXPECT_EQ(table.arrows.count({from, to}), 1u)
        << include.file << ":" << include.line << ": includes \"" << include.target << "\", but "
        << from << " may not include " << to << " (docs/architecture.dot)";
  }
}

TEST(Layers, EveryArrowOfTheTableIsAnInclude) {
  const Table table = ReadTable();
  std::set<std::pair<std::string, std::string>> used;
  for (const Include& include : ProjectIncludes()) {
    used.emplace(FolderOf(include.file), FolderOf(include.target));
  }
  for (const auto& [from, to] : table.arrows) {
    EXPECT_EQ(used.count({from, to}), 1u)
        << "docs/architecture.dot: the arrow " << from << " -> " << to
        << " stands for no include; the picture would show more than the code does";
  }
}

}  // namespace
