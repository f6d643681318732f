#pragma once
#include <string>
#include <string_view>

// Removes the game's colour codes: a "^" goes together with the byte after it ("^1Red^7Team" ->
// "RedTeam", "a^^b" -> "ab"); a "^" at the very end goes alone.
std::string StripColorCodes(std::string_view text);
// The same into out, whose room is reused.
void StripColorCodes(std::string_view text, std::string& out);
