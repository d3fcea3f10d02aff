#include <cstdio>

int main(int argc, char** argv)
{
    std::printf("Lumarchive %s\n", "0.1");
    return 0;
}
