/**
 * Random bytes from a hardware card, reached through the native library {@code quenta}, which must be on
 * {@code java.library.path}.
 *
 * <p>The card's own library, {@code libsobol.so}, is looked for by the system's dynamic loader, for instance
 * along {@code LD_LIBRARY_PATH}.
 */
package ru.korvel.crypto.rand;
