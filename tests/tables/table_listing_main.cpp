// quintora-table-listing [FILE]: writes the table listing (see
// table_listing.h) to FILE, or to standard output without an argument.
//
// It is how another build proves it makes the Linux build's tables: build it
// there too (it comes with the tests), run it, and compare its file with
// tests/tables/table_listing.txt, e.g. for a Windows build
//   wine quintora-table-listing.exe listing.txt && cmp listing.txt table_listing.txt
// and for a WebAssembly build under node the same way. Give a FILE rather
// than redirecting: the file is written in binary mode, so Windows does not
// turn its line ends into CR LF.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "table_listing.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "quintora-table-listing: give at most one argument, the file to write\n";
        return 2;
    }
    if (argc == 1) {
        quintora::writeTableListing(std::cout);
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    std::ofstream file(argv[1], std::ios::binary);
    if (file) {
        quintora::writeTableListing(file);
        file.close();
    }
    if (!file) {
        std::cerr << "quintora-table-listing: cannot write " << argv[1] << ": "
                  << std::strerror(errno) << " (check the path and its folder)\n";
        return 1;
    }
    return 0;
}
