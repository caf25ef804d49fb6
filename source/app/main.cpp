#include <cstdio>

int main() {
    std::fputs("zelt2view: start-up is not built yet\n", stderr);
    return 1;
}
