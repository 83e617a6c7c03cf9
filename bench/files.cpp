/*
 * Reads and writes in binary mode, so that the bytes of a transcript are compared and counted
 * unchanged.
 */
#include "bench/files.h"

#include <fstream>
#include <iterator>

#include "bench/fail.h"

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
        fail("cannot write " + path);
    }
}
