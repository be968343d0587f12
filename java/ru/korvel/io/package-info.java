/**
 * Files on disk and objects on a PKCS#11 token, reached through the native library {@code brisel}, which must
 * be on {@code java.library.path}.
 *
 * <p>A path that begins with {@code pkcs11} names a token or an object on one; any other names a local file.
 * Reading, writing and erasing take a backslash for a slash. The reason for a failure is written to standard
 * error.
 *
 * <p>Paths reach the file system in modified UTF-8, whatever the locale. A file that another program has
 * named in a different character set, or with a character beyond U+FFFF, is listed but cannot be reached.
 */
package ru.korvel.io;
