// Brindle - the mark on what the library exports
#pragma once

// Every routine, class and object of the public interface carries
// BRINDLE_API. A shared build compiles everything else hidden, so the shared
// object exports the interface alone; in a static build the mark changes
// nothing.
#define BRINDLE_API __attribute__((visibility("default")))
