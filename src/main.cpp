#include "engine/app/app.h"

int main(int argc, char** argv) { return sl::runApp(argc, argv); }
