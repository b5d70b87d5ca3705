// quintora-table-constants FILE: writes the source of the sound tables'
// constants (src/tables/table_constants.cpp) to FILE, in binary mode. After a
// change to the portable functions or to what the tables take from them:
//   build/quintora-table-constants src/tables/table_constants.cpp

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "table_constants_source.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "quintora-table-constants: give one argument, the file to write\n";
        return 2;
    }
    std::ofstream file(argv[1], std::ios::binary);
    if (file) {
        quintora::writeTableConstantsSource(file);
        file.close();
    }
    if (!file) {
        std::cerr << "quintora-table-constants: cannot write " << argv[1] << ": "
                  << std::strerror(errno) << " (check the path and its folder)\n";
        return 1;
    }
    return 0;
}
