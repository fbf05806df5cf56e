// Compiled by the layer tests with PROBE_HEADER set: whether code that links what a module links
// can include that header.
#include PROBE_HEADER
