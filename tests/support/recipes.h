// The recipes README gives for the programs that start the saver (swayidle,
// xautolock, xss-lock), read from README itself, so that a test runs each
// as a user would copy it and the two cannot drift apart.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The command of README's code blocks that begins with `start`, its
// continued lines joined, without a trailing "&" and comment; "" when
// README has none.
std::string readme_recipe(const std::string& start);

// The recipe with each `from` replaced by its `to` (shorter times, say);
// "" when one of them is not in it.
std::string recipe_with(std::string recipe, const std::vector<std::pair<std::string, std::string>>& changes);

// The commands the manual page's HOSTS section shows, unescaped and their
// continued lines joined, as README's are (the lines of xscreensaver's
// file aside).
std::vector<std::string> manual_recipes();

// Every command of README's code blocks, joined the same way.
std::vector<std::string> readme_commands();

}  // namespace testsupport
