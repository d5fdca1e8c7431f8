#include <cstdio>

int main() {
    std::puts("brivant example host");
    return 0;
}
