// Native declares every function of the headers, no other, each with the
// .NET types the C types stand for and the library's calling convention:
// a declaration that does not match its prototype passes the compiler and
// fails only when called, on one architecture or the other.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text.RegularExpressions;

namespace Tqreader.Tests
{
  static class DeclarationTests
  {
    static readonly Regex Prototype =
        new Regex(@"TQ_API\s+(\w+)\s+TQ_CALL\s+(\w+)\s*\(([^)]*)\)\s*;");
    static readonly Regex Parameter = new Regex(@"^(const\s+)?(\w+)\s*(\*?)\s*\w+$");
    static readonly Dictionary<string, Type> Scalars = new Dictionary<string, Type> {
      {"int16_t", typeof(short)},  {"uint16_t", typeof(ushort)}, {"int32_t", typeof(int)},
      {"uint32_t", typeof(uint)},  {"uint8_t", typeof(byte)},
    };

    public static IEnumerable<KeyValuePair<string, Action>> All(List<string> headers) {
      var prototypes = new Dictionary<string, Match>();
      foreach (string header in headers)
        foreach (Match m in Prototype.Matches(File.ReadAllText(header)))
          prototypes[m.Groups[2].Value] = m;
      var natives = typeof(Native)
                        .GetMethods(BindingFlags.Public | BindingFlags.Static)
                        .Where(m => (m.Attributes & MethodAttributes.PinvokeImpl) != 0)
                        .ToDictionary(m => m.Name);

      yield return Test("every prototype has its declaration, and nothing else is declared",
                        () => {
        Assert.True(prototypes.Count >= 87, prototypes.Count + " prototypes found in the headers");
        var missing = prototypes.Keys.Except(natives.Keys).OrderBy(n => n).ToList();
        var extra = natives.Keys.Except(prototypes.Keys).OrderBy(n => n).ToList();
        Assert.True(missing.Count == 0, "declared in Native: " + string.Join(", ", missing));
        Assert.True(extra.Count == 0, "in the headers: " + string.Join(", ", extra));
      });

      yield return Test("every declaration has its prototype's types and the Winapi convention",
                        () => {
        var faults = new List<string>();
        foreach (var entry in prototypes) {
          MethodInfo method;
          if (!natives.TryGetValue(entry.Key, out method))
            continue;
          faults.AddRange(Compare(entry.Value, method).Select(f => entry.Key + ": " + f));
        }
        Assert.True(faults.Count == 0, string.Join("\n", faults));
      });
    }

    static KeyValuePair<string, Action> Test(string name, Action body) {
      return new KeyValuePair<string, Action>("declarations: " + name, body);
    }

    static IEnumerable<string> Compare(Match prototype, MethodInfo method) {
      var import = (DllImportAttribute)method.GetCustomAttributes(typeof(DllImportAttribute),
                                                                  false).Single();
      if (import.Value != Native.Library)
        yield return "library " + import.Value;
      if (import.EntryPoint != method.Name)
        yield return "entry point " + import.EntryPoint;
      if (import.CallingConvention != CallingConvention.Winapi)
        yield return "calling convention " + import.CallingConvention;
      if (method.ReturnType != Scalars[prototype.Groups[1].Value])
        yield return "returns " + method.ReturnType.Name;

      string text = prototype.Groups[3].Value.Trim();
      string[] parameters = text.Length == 0 || text == "void"
                                ? new string[0]
                                : text.Split(',').Select(p => Regex.Replace(p.Trim(), @"\s+", " "))
                                      .ToArray();
      ParameterInfo[] declared = method.GetParameters();
      if (declared.Length != parameters.Length) {
        yield return declared.Length + " parameters, the prototype has " + parameters.Length;
        yield break;
      }
      for (int i = 0; i < parameters.Length; i++) {
        Match p = Parameter.Match(parameters[i]);
        if (!p.Success) {
          yield return "cannot read the parameter '" + parameters[i] + "'";
          continue;
        }
        string fault = Check(p.Groups[1].Success, p.Groups[2].Value, p.Groups[3].Value == "*",
                             declared[i]);
        if (fault != null)
          yield return "parameter " + (i + 1) + " (" + parameters[i] + "): " + fault;
      }
    }

    // What a C parameter must be in C#: a scalar of its width and sign; a
    // pointer to one scalar passed by reference; a buffer the library writes
    // a byte[] marked [Out]; one it only reads a byte[], or a string for
    // const char*.
    static string Check(bool isConst, string type, bool pointer, ParameterInfo p) {
      Type t = p.ParameterType;
      if (!pointer)
        return t == Scalars[type] ? null : "declared " + t.Name;
      if (type == "char" && isConst)
        return t == typeof(string) ? null : "declared " + t.Name + ", not string";
      if (type == "char" || (type == "uint8_t" && isConst))
        return t != typeof(byte[]) ? "declared " + t.Name + ", not byte[]"
               : !isConst && !p.IsOut ? "a buffer the library writes, not marked [Out]"
               : null;
      if (type == "uint8_t" && t == typeof(byte[]))
        return p.IsOut ? null : "a buffer the library writes, not marked [Out]";
      if (isConst)
        return "const " + type + "* unexpected";
      return t == Scalars[type].MakeByRefType() ? null
                                                : "declared " + t.Name + ", not ref " + type;
    }
  }
}
