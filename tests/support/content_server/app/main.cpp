// content_server <folder> [port]: serves a content folder on 127.0.0.1
// until standard input closes (or a line "quit" arrives).
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/support/content_server/content_server.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: content_server <folder> [port]\n";
        return 2;
    }
    try {
        Testing::ContentServer server(argv[1]);
        server.Start(argc == 3 ? static_cast<uint16_t>(std::stoi(argv[2])) : 0);
        std::cout << server.BaseUrl() << std::endl;
        for (std::string line; std::getline(std::cin, line) && line != "quit";) {
        }
        server.Stop();
    } catch (const std::exception& error) {
        std::cerr << "content_server: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
