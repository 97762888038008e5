#pragma once
// How vellum-cli says what a box would show: the title and the lines on one
// line of standard error, markup pairs dropped, CP437 as UTF-8.
#include <string>
#include <string_view>
#include <vector>

void print_message(std::string_view title, const std::vector<std::string>& lines);
