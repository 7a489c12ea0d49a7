// -R's walk of a folder tree: regular files only, links never followed, hidden entries and
// .git left out, globs applied to names and paths from the walked folder.
#include "FolderFiles.h"

#include "Exceptions.h"
#include "FolderWalk.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A tree: a.txt, b.c, .hidden, sub/c.txt, sub/.dot/d.txt, .git/config, build/e.txt, and
// where the system lets anyone make them, a link to a file and one to a folder.
struct Tree {
    TempDirectory dir;
    std::string root = dir.Name("tree");
    bool links = false;

    Tree() {
        for (const char* folder : {"sub/.dot", ".git", "build"})
            fs::create_directories(fs::path(root) / folder);
        for (const char* file : {"a.txt", "b.c", ".hidden", "sub/c.txt", "sub/.dot/d.txt",
                                 ".git/config", "build/e.txt"})
            dir.Write(std::string("tree/") + file, "x");
        dir.Write("outside.txt", "x");
        std::error_code error;
        fs::create_symlink("../outside.txt", fs::path(root) / "link.txt", error);
        if (!error) fs::create_directory_symlink("sub", fs::path(root) / "sublink", error);
        links = !error;
    }

    // The files found, as paths from the walked folder with '/' between their names.
    std::vector<std::string> walk(const std::vector<std::string>& globs, bool hidden) const {
        const FolderFiles found = WalkFolder(root, NameGlobs(globs), hidden);
        EXPECT_TRUE(found.errors.empty());
        std::vector<std::string> relative;
        for (const std::string& file : found.files) {
            std::string path = fs::path(file).lexically_relative(root).generic_string();
            relative.push_back(path);
        }
        return relative;
    }
};

using Names = std::vector<std::string>;

TEST(FolderFiles, RegularFilesOnlyWithoutLinksHiddenEntriesOrGit) {
    const Tree tree;
    EXPECT_EQ(tree.walk({}, false), (Names{"a.txt", "b.c", "build/e.txt", "sub/c.txt"}));
    // --hidden: hidden files and folders, still not .git nor the links.
    EXPECT_EQ(tree.walk({}, true),
              (Names{".hidden", "a.txt", "b.c", "build/e.txt", "sub/.dot/d.txt", "sub/c.txt"}));
}

TEST(FolderFiles, GlobsTakeAndLeaveOutFilesAndFolders) {
    const Tree tree;
    EXPECT_EQ(tree.walk({"*.txt"}, false), (Names{"a.txt", "build/e.txt", "sub/c.txt"}));
    EXPECT_EQ(tree.walk({"*.txt", "!build/"}, false), (Names{"a.txt", "sub/c.txt"}));
    EXPECT_EQ(tree.walk({"!*.txt"}, false), (Names{"b.c"}));
    EXPECT_EQ(tree.walk({"sub/*"}, true), (Names{"sub/c.txt"}));
    // A glob never brings back what the walk skips.
    EXPECT_EQ(tree.walk({"config", "link.txt"}, false), Names{});
}

TEST(FolderFiles, EntriesAreSeenWithoutFollowingLinks) {
    const Tree tree;
    if (!tree.links) GTEST_SKIP() << "no symbolic links here";
    std::vector<std::pair<std::string, FolderEntry::Kind>> kinds;
    for (const FolderEntry& entry : ReadFolder(tree.root))
        kinds.emplace_back(entry.name, entry.kind);
    using Kind = FolderEntry::Kind;
    EXPECT_EQ(kinds, (std::vector<std::pair<std::string, Kind>>{{".git", Kind::Folder},
                                                                {".hidden", Kind::File},
                                                                {"a.txt", Kind::File},
                                                                {"b.c", Kind::File},
                                                                {"build", Kind::Folder},
                                                                {"link.txt", Kind::Link},
                                                                {"sub", Kind::Folder},
                                                                {"sublink", Kind::Link}}));
}

TEST(FolderFiles, AFolderThatCannotBeReadIsNamedAndTheWalkGoesOn) {
    const Tree tree;
    EXPECT_THROW(ReadFolder(tree.dir.Name("missing")), EFOpenError);
    const FolderFiles found = WalkFolder(tree.dir.Name("missing"), NameGlobs({}), false);
    ASSERT_EQ(found.errors.size(), 1u);
    EXPECT_NE(found.errors[0].find("Cannot read folder"), std::string::npos) << found.errors[0];
    EXPECT_TRUE(found.files.empty());
}

} // namespace
