#pragma once
// lumo01.asc, the plain-text edition, made from an issue's own list and
// article files: the articles in the order of the menus, each under the
// entry text that opens it, with the items the pager shows.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::issue {

// An article and the menu row that opens it, as the viewer's menus fix it.
struct ArticlePlace {
  std::string_view file;
  std::string_view list;  // the menu's list file
  int row = 0;            // 0-7: the entry of that list
};

// Every article, in the edition's order: menu 1, the article menu, the extras.
const std::vector<ArticlePlace>& article_places();

// A file of the issue by its DOS name (any case), or nothing.
using IssueFileReader = std::function<std::optional<std::string>(std::string_view dos_name)>;

// The edition in code page 437 with CR LF. Throws std::runtime_error
// naming a list or article that is missing.
std::string text_edition(const IssueFileReader& read);

}  // namespace lumo::issue
