// The shared node classes of the graph fuzz targets, defined once in the
// fuzz program.
#include "fuzz_graph_nodes.h"

FUZZ_GRAPH_NODES_DEFINE
