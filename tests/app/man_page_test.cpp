/*
 * Keeps the manual page and the --help text in step. The page is generated as roff, split into
 * lines and unescaped by shown(), so that it can be compared with usageText() as a reader would
 * see it. One test compares the options section line by line, another compares the set of option
 * names over the whole page, and the last checks the version in the header.
 */
#include "app/man_page.h"

#include "app/mode_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {
namespace {

// What roff shows of a line of text (the escapes man_page.cpp writes).
std::string shown(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char next = line[++i];
        if (next == '-') out += '-';
        else if (next == 'e') out += '\\';
        else if (next == '&') continue;
        else out += next;
    }
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

// Every word that starts with a hyphen: "--teste", "-h".
std::set<std::string> options(const std::vector<std::string>& text) {
    std::set<std::string> found;
    for (const std::string& line : text) {
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            while (!word.empty() && std::string_view(")|,.]").find(word.back()) != std::string_view::npos) word.pop_back();
            // The last character must be a letter, so "-" and "-1" are not options. The cast
            // matters because isalpha is undefined for negative char values, which UTF-8 bytes can
            // be.
            if (word.size() > 1 && word[0] == '-' && word != "-" && std::isalpha(static_cast<unsigned char>(word.back())))
                found.insert(word);
        }
    }
    return found;
}

TEST(ManPage, optionsSectionIsTheHelpTextLineForLine) {
    const std::vector<std::string> page = lines(manPage("0.1"));
    std::vector<std::string> block;
    // An ".nf" block counts only after the options heading, and its first ".fi" ends the search.
    bool inBlock = false, afterOptions = false;
    for (const std::string& line : page) {
        if (line == ".SH OPÇÕES") afterOptions = true;
        else if (afterOptions && line == ".nf") inBlock = true;
        else if (inBlock && line == ".fi") break;
        else if (inBlock) {
            // A line roff would take for a request is never left as one.
            ASSERT_FALSE(line.starts_with(".") || line.starts_with("'")) << line;
            block.push_back(shown(line));
        }
    }
    EXPECT_EQ(block, usageText());
}

TEST(ManPage, namesNoOptionThatHelpDoesNot) {
    std::vector<std::string> page;
    for (const std::string& line : lines(manPage("0.1")))
        if (!line.starts_with(".")) page.push_back(shown(line));
    // Equal sets catch a name missing on either side; the two checks below make sure the sets are
    // not both empty.
    EXPECT_EQ(options(page), options(usageText()));
    EXPECT_TRUE(options(page).contains("--teste"));
    EXPECT_TRUE(options(page).contains("-h"));
}

TEST(ManPage, headerCarriesTheVersion) {
    EXPECT_TRUE(manPage("7.3").starts_with(".TH MERVEX 1 \"\" \"TOVIK Mervex 7.3\""));
}

}  // namespace
}  // namespace tovik
