// A shared object without the server entry points, for the registration tool's tests.
extern "C" int orvComTestNothing() { return 0; }
