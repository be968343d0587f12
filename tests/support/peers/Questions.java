import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.lang.reflect.Method;
import java.nio.charset.StandardCharsets;
import java.util.HexFormat;

/**
 * Answers the tests' questions to Bouncy Castle, one a line: "Class.method" and its arguments, parted by
 * tabs. The classes beside this one hold a topic each; their static methods return {@code byte[]}.
 */
final class Questions {
  public static void main(String[] unused) throws Exception {
    var input = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
    for (String line = input.readLine(); line != null; line = input.readLine()) {
      System.out.println(HexFormat.of().formatHex(answer(line.split("\t", -1))));
    }
  }

  private static byte[] answer(String[] words) throws Exception {
    Method method = methodNamed(words[0]);
    Class<?>[] types = method.getParameterTypes();
    Object[] arguments = new Object[words.length - 1];
    for (int i = 0; i < arguments.length; i++) arguments[i] = parse(types[i], words[i + 1]);
    return (byte[]) method.invoke(null, arguments);
  }

  private static Method methodNamed(String name) throws Exception {
    String[] parts = name.split("\\.");
    for (Method method : Class.forName(parts[0]).getDeclaredMethods()) {
      if (method.getName().equals(parts[1]))
        return method;
    }
    throw new NoSuchMethodException(name);
  }

  private static Object parse(Class<?> type, String word) {
    if (type == byte[].class)
      return HexFormat.of().parseHex(word);
    if (type == int.class)
      return Integer.parseInt(word);
    return word;
  }
}
