// Vector data feeding an input that wants lighting data: the pair joins the
// vector plug-in's renderer to the filters' lighting data, so it is registered
// here, where both are seen.
#pragma once

// Registers the (vector, lighting) pair once per process; the converted data
// arrives with mode 0, laid down as an ordinary image.
void register_vector_lighting_conversion();
