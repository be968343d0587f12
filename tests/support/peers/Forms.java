import static java.nio.charset.StandardCharsets.ISO_8859_1;
import static java.nio.charset.StandardCharsets.US_ASCII;

import java.net.URLDecoder;
import java.net.URLEncoder;
import java.util.Base64;

/**
 * The URL encoding of HTML forms by the JVM's own classes. Bytes are read as ISO 8859-1, in which each byte
 * is the character of the same number, so that each is escaped alone.
 */
final class Forms {
  /** {@link URLEncoder}: ASCII letters and digits, and ".-*_", stay; a space becomes '+'. */
  static byte[] escape(byte[] bytes) {
    return URLEncoder.encode(new String(bytes, ISO_8859_1), ISO_8859_1).getBytes(US_ASCII);
  }

  static byte[] unescape(byte[] text) {
    return URLDecoder.decode(new String(text, ISO_8859_1), ISO_8859_1).getBytes(ISO_8859_1);
  }

  /** Base64 in lines of 64 characters, each ended by a newline, escaped. */
  static byte[] value(byte[] bytes) {
    String lines = Base64.getMimeEncoder(64, new byte[] {'\n'}).encodeToString(bytes);
    return escape((lines.isEmpty() ? "" : lines + "\n").getBytes(US_ASCII));
  }
}
