// Preloaded by bench/run for its "without fdatasync" column only: makes fdatasync and fsync
// return at once, to show what the durability of the output files costs. Never part of
// TarvexCov itself.
extern "C" int fdatasync(int) { return 0; }
extern "C" int fsync(int) { return 0; }
