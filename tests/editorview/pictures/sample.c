/* A small sample: comments, strings, numbers, tabs and a long line that wraps at the window's width. */
#include <stdio.h>

static const char* greeting = "Hello, world";

int main(int argc, char** argv) {
	for (int i = 0; i < argc; ++i) {
		printf("%d: %s\n", i, argv[i]); // each argument on a line of its own, with its index in front of it
	}
	return 0x2A - 42;
}
