/**
 * GOST R 34.10 keys on a PKCS#11 token or in a software key store, reached through the native library
 * {@code brisel}, which must be on {@code java.library.path}.
 */
package ru.korvel.crypto.pkcs11;
