// Whole files read and written at once.
#pragma once

#include <string>

std::string read_file(const std::string& path);
// Fails the driver when the file cannot be written.
void write_file(const std::string& path, const std::string& content);
