// Shared 256 x 256 tables for multiplying and dividing 8-bit values, indexed
// at a * 256 + b. Each is built once, on first request (safe from any thread),
// and kept for the life of the process.
#pragma once

// (a * b) / 255.
const unsigned char* byte_product_table();
// 0 when b is 0, else min((a * 255) / b, 255).
const unsigned char* byte_quotient_table();
