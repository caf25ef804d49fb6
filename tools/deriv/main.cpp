#include <cstdio>

int main() {
    std::fputs("deriv: not built yet\n", stderr);
    return 1;
}
