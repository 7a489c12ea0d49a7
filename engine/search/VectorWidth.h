// Which vectors the searches use: the widest the processor has (16, 32 or 64 bytes), asked once
// at run time, or the width the environment variable BYTEREPLACE_VECTOR_WIDTH (16, 32 or 64)
// forces, so that the tests and the benchmarks reach every kernel on one machine.
#pragma once

// Whether this processor runs the kernels of that width (with the instructions they count
// marks with); 16 needs SSE2, without which there are no vector kernels at all.
bool ProcessorHasVectorWidth(int bytes);

// Whether this processor has SSSE3's byte shuffle, which the fingerprint test looks up with
// (FingerprintProbes.h): every processor with 256-bit vectors has it.
bool ProcessorHasByteShuffle();
// Whether it has AVX-512 VBMI's byte permute, which spares the fingerprint's 64-byte test two
// operations a byte.
bool ProcessorHasBytePermute();

// The width the searches use: the forced one where the processor has it, otherwise the widest
// it has (0 without SSE2). Read and asked once.
int ChosenVectorWidth();

// The width BYTEREPLACE_VECTOR_WIDTH forces: 0 when it is unset or empty, -1 when it is not 16,
// 32 or 64. A forced width the processor lacks is not used: the tests that run at a forced
// width skip, saying so, rather than pass on another width.
int ForcedVectorWidth();
