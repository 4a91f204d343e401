#!/usr/bin/python3
"""Writes tiny ONNX networks for tests and benchmarks (Debian's python3-onnx).

  tiny_onnx.py inpaint OUT        image, mask (1×3/1×1×800×800) → output: the
                                  hole painted mid grey (0.5), the rest kept
  tiny_onnx.py inpaint-mask OUT   same inputs, but "output" has one channel:
                                  a network with the wrong answer
  tiny_onnx.py person SIDE OUT    image (1×3×SIDE×SIDE, RGB 0–1) → output
                                  (1×1×SIDE×SIDE): the red channel, so red
                                  things are the "person"
"""
import sys

from onnx import TensorProto, checker, helper, save


def inpaint(out, wrong=False):
    side = 800
    image = helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, side, side])
    mask = helper.make_tensor_value_info("mask", TensorProto.FLOAT, [1, 1, side, side])
    half = helper.make_tensor("half", TensorProto.FLOAT, [1], [0.5])
    if wrong:
        output = helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 1, side, side])
        weights = helper.make_tensor("w", TensorProto.FLOAT, [1, 3, 1, 1], [0.3, 0.3, 0.3])
        nodes = [helper.make_node("Conv", ["image", "w"], ["grey"], kernel_shape=[1, 1]),
                 helper.make_node("Add", ["grey", "mask"], ["output"])]
        graph = helper.make_graph(nodes, "inpaint", [image, mask], [output], [weights])
        write(graph, out)
        return
    else:
        output = helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 3, side, side])
        nodes = [
            helper.make_node("Concat", ["mask", "mask", "mask"], ["m3"], axis=1),
            helper.make_node("Mul", ["m3", "image"], ["covered"]),
            helper.make_node("Sub", ["image", "covered"], ["kept"]),
            helper.make_node("Mul", ["m3", "half"], ["grey"]),
            helper.make_node("Add", ["kept", "grey"], ["output"]),
        ]
    graph = helper.make_graph(nodes, "inpaint", [image, mask], [output], [half])
    write(graph, out)


def person(side, out):
    image = helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, side, side])
    output = helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 1, side, side])
    weights = helper.make_tensor("w", TensorProto.FLOAT, [1, 3, 1, 1], [1.0, 0.0, 0.0])
    bias = helper.make_tensor("b", TensorProto.FLOAT, [1], [0.0])
    nodes = [helper.make_node("Conv", ["image", "w", "b"], ["output"], kernel_shape=[1, 1])]
    graph = helper.make_graph(nodes, "person", [image], [output], [weights, bias])
    write(graph, out)


def write(graph, out):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
    model.ir_version = 6
    checker.check_model(model)
    save(model, out)


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "inpaint":
        inpaint(sys.argv[2])
    elif kind == "inpaint-mask":
        inpaint(sys.argv[2], wrong=True)
    elif kind == "person":
        person(int(sys.argv[2]), sys.argv[3])
    else:
        sys.exit("unknown kind " + kind)
